#pragma once
// The document object: a Main that joins its container before the screen is set up, so the
// stage is reachable during the set-up, and announces "addedToStage" afterwards.
#include <memory>

#include "platform/display/DisplayObjectContainer.h"
#include "screen/Main.h"

class DocumentClass : public Main {
  public:
    // Makes the document, adds it to the container, sets up the screen (which starts the
    // game), then dispatches "addedToStage" on it.
    static std::shared_ptr<DocumentClass> create(
        const std::shared_ptr<plat::DisplayObjectContainer>& container);
    // The same for a document the caller has made (a test listens to it first).
    static void join(const std::shared_ptr<DocumentClass>& document,
                     const std::shared_ptr<plat::DisplayObjectContainer>& container);
};
