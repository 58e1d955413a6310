#include "platform/safariservices/SafariServices.h"

namespace kivo {

void SFSafariViewController::tapCloseButton() {
    auto self = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    dismissViewControllerAnimated(true, [self] {
        if (auto delegate = self->delegate()) delegate->safariViewControllerDidFinish(self);
    });
}

}  // namespace kivo
