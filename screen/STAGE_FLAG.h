#pragma once
// State of the game screen.

enum class STAGE_FLAG {
    button = 0,  // the text of an event has stopped; the choice buttons are shown
    event = 1,   // an event's text runs: clicks on the text box and the text step act on it
    ending = 2,  // declared; nothing enters it
};
