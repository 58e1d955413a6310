#include "platform/uikit/ShareSheet.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"

namespace kivo {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<ShareSheetPresenter> current;
    // shared() hands out references, so a replaced presenter is kept.
    std::vector<std::shared_ptr<ShareSheetPresenter>> retired;
};

Installed& installed() {
    static Installed* s = new Installed();
    return *s;
}

}  // namespace

ShareSheetPresenter& ShareSheetPresenter::shared() {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.current) s.current = std::make_shared<SimulatedShareSheet>();
    return *s.current;
}

void ShareSheetPresenter::install(std::shared_ptr<ShareSheetPresenter> presenter) {
    if (!presenter) return;
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (s.current) s.retired.push_back(s.current);
    s.current = std::move(presenter);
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
    if (completion) MainQueue::shared().async([completion = std::move(completion), result] { completion(result); });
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
