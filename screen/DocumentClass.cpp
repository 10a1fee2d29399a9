/*
 * Makes the document object, adds it to its container, sets up the screen, then dispatches
 * addedToStage on it.
 */
#include "screen/DocumentClass.h"

#include "platform/events/Event.h"

std::shared_ptr<DocumentClass> DocumentClass::create(
    const std::shared_ptr<plat::DisplayObjectContainer>& container) {
    auto document = std::make_shared<DocumentClass>();
    join(document, container);
    return document;
}

void DocumentClass::join(const std::shared_ptr<DocumentClass>& document,
                         const std::shared_ptr<plat::DisplayObjectContainer>& container) {
    // With a null container the document is set up without being added anywhere.
    if (container) container->addChild(document);
    document->construct();
    plat::Event added(plat::Event::ADDED_TO_STAGE, false, false);
    document->dispatchEvent(added);
}
