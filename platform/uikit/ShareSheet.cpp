#include "platform/uikit/ShareSheet.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {
ShareSheetPresenter& ShareSheetPresenter::shared() {
    return InstalledService<ShareSheetPresenter>::global().getOr(
        [] { return std::make_shared<SimulatedShareSheet>(); });
}

void ShareSheetPresenter::install(std::shared_ptr<ShareSheetPresenter> presenter) {
    InstalledService<ShareSheetPresenter>::global().install(std::move(presenter));
}

void SimulatedShareSheet::present(ShareSheetRequest request, Completion completion) {
    ShareSheetResult result;
    const size_t count = request.items.size();
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        result = result_;
    }
    Console::log("ShareSheet: would share " + std::to_string(count) + " item(s)");
    if (completion)
        MainQueue::shared().async([completion = std::move(completion), result] { completion(result); });
}

void SimulatedShareSheet::setResult(ShareSheetResult result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

std::vector<ShareSheetRequest> SimulatedShareSheet::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace kivo
