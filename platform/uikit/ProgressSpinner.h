#pragma once

#include "platform/foundation/CallJournal.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// An indeterminate spinner covering the view it was added to.
class ProgressSpinnerView : public UIView {
public:
    using UIView::UIView;
    bool animated = false;
};

// Shows and hides spinners over views, on the main thread, and records each show and hide
// ("show animated", "hide animated", "hide none" when there was no spinner) in order.
class ProgressSpinner {
public:
    // Adds a spinner in front of view's subviews; nothing for no view.
    static std::shared_ptr<ProgressSpinnerView> showAddedTo(const std::shared_ptr<UIView>& view,
                                                            bool animated);
    // Removes the frontmost spinner over view; false when it has none.
    static bool hideFor(const std::shared_ptr<UIView>& view, bool animated);
    // The frontmost spinner over view.
    static std::shared_ptr<ProgressSpinnerView> spinnerFor(const std::shared_ptr<UIView>& view);

    static CallJournal& journal();
};

}  // namespace kivo
