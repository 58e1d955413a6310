/*
 * Ties a browser view's engine to the time the view is presented: layout creates it through the
 * installed factory, disappearance destroys it, and the close button dismisses the view before
 * telling its delegate.
 */
#include "platform/safariservices/SafariServices.h"

namespace kivo {
namespace {

// Main thread only.
SFSafariViewControllerEngineFactory& engineFactory() {
    static SFSafariViewControllerEngineFactory* factory = new SFSafariViewControllerEngineFactory();
    return *factory;
}

}  // namespace

void SFSafariViewController::setEngineFactory(SFSafariViewControllerEngineFactory factory) {
    engineFactory() = std::move(factory);
}

void SFSafariViewController::viewWillLayoutSubviews() {
    // Layout can run many times in one presentation, so an existing engine is kept.
    if (engine_ || !presentingViewController()) return;
    if (const auto& factory = engineFactory())
        engine_ = factory(std::static_pointer_cast<SFSafariViewController>(shared_from_this()));
}

void SFSafariViewController::viewDidDisappear() {
    engine_.reset();
}

void SFSafariViewController::tapCloseButton() {
    // The completion holds a strong reference, so the view outlives its dismissal until the
    // delegate has been told.
    auto self = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    // Whatever is presented over the browser view stays.
    dismissOnlySelfAnimated(true, [self] {
        if (auto delegate = self->delegate()) delegate->safariViewControllerDidFinish(self);
    });
}

}  // namespace kivo
