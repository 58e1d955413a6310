#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kivo {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    std::any object;
    std::optional<UserInfo> userInfo;

    // The user-info value under key when it is a text.
    std::optional<std::string> text(const std::string& key) const;
    // The same without a copy, valid while the notification is.
    std::optional<std::string_view> textView(const std::string& key) const;
    const std::any* value(const std::string& key) const;
};

// The default notification centre: observers run synchronously on the posting thread, from a
// snapshot taken at the start of the post; an observer removed during a post is not called
// afterwards. The same observer may subscribe several times and is then called once per
// subscription.
class NotificationCenter {
public:
    using Observer = const void*;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    void addObserver(Observer observer, const std::string& name, Callback callback);
    void removeObserver(Observer observer);
    void removeObserver(Observer observer, const std::string& name);

    void post(const Notification& notification);
    void post(const std::string& name, std::any object = {}, std::optional<UserInfo> userInfo = {});

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        Observer observer;
        Callback callback;
        std::atomic<bool> alive{true};
    };
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    void removeIf(const std::string* name, Observer observer);

    mutable std::mutex mutex_;
    // Each list is replaced, never changed in place, so a post only copies one pointer.
    std::unordered_map<std::string, std::shared_ptr<const EntryList>> entries_;
};

}  // namespace kivo
