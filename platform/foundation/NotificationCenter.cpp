/*
 * Delivers notifications by name to callbacks on the posting thread. Each name maps to an
 * immutable list of shared entries: adding and removing build a new list under the lock, while a
 * post takes the current list and calls it without the lock. The alive flag in the shared entries
 * carries a removal into posts already under way.
 */
#include "platform/foundation/NotificationCenter.h"

namespace kivo {

// The pointer leads into this notification's own user info, so it must not outlive it; null means
// no user info or no such key.
const std::any* Notification::value(const std::string& key) const {
    if (!userInfo) return nullptr;
    auto it = userInfo->find(key);
    return it == userInfo->end() ? nullptr : &it->second;
}

std::optional<std::string> Notification::text(const std::string& key) const {
    auto view = textView(key);
    if (!view) return std::nullopt;
    return std::string(*view);
}

std::optional<std::string_view> Notification::textView(const std::string& key) const {
    const std::any* v = value(key);
    if (!v) return std::nullopt;
    // The pointer form of any_cast gives null on another type instead of throwing, so a value that
    // is no text ends in nothing.
    if (auto s = std::any_cast<std::string>(v)) return std::string_view(*s);
    // A literal in a user-info initialiser is stored as const char*.
    if (auto s = std::any_cast<const char*>(v); s && *s) return std::string_view(*s);
    return std::nullopt;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(Observer observer, const std::string& name, Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    // A new name starts with a null slot, hence the two ways to make the list. Copying the list
    // copies only pointers, so old and new lists share their entries.
    auto& slot = entries_[name];
    auto list = slot ? std::make_shared<EntryList>(*slot) : std::make_shared<EntryList>();
    list->push_back(std::move(entry));
    slot = std::move(list);
}

void NotificationCenter::removeIf(const std::string* name, Observer observer) {
    std::lock_guard lock(mutex_);
    for (auto& [key, slot] : entries_) {
        if (name && key != *name) continue;
        if (!slot) continue;
        auto list = std::make_shared<EntryList>();
        for (const auto& e : *slot) {
            if (e->observer == observer) {
                // A running post may still hold the old list; clearing the flag on the shared
                // entry is what stops it from calling this observer.
                e->alive = false;
            } else {
                list->push_back(e);
            }
        }
        // Replaced only when something was removed. The name stays in the map with an empty list,
        // which post and observerCount both accept.
        if (list->size() != slot->size()) slot = std::move(list);
    }
}

void NotificationCenter::removeObserver(Observer observer) {
    removeIf(nullptr, observer);
}

void NotificationCenter::removeObserver(Observer observer, const std::string& name) {
    removeIf(&name, observer);
}

void NotificationCenter::post(const Notification& notification) {
    std::shared_ptr<const EntryList> snapshot;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(notification.name);
        if (it == entries_.end() || !it->second || it->second->empty()) return;
        // Holding this pointer keeps the list and its callbacks alive for the whole post. An
        // observer added meanwhile lands in a newer list and is first called by the next post.
        snapshot = it->second;
    }
    for (const auto& e : *snapshot) {
        // No lock is held here, so a callback may add or remove observers or post again. The flag
        // is checked just before each call, not once for the whole list.
        if (e->alive) e->callback(notification);
    }
}

void NotificationCenter::post(const std::string& name, std::any object, std::optional<UserInfo> userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    return it == entries_.end() || !it->second ? 0 : it->second->size();
}

}  // namespace kivo
