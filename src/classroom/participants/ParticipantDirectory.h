#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "wire/Records.h"

namespace veltrin {

// A copy of the participant list that the reader threads may read without waiting for the main
// thread. The model writes it with every change it makes, so a reader sees each participant as the
// list holds them: a chat line that names its sender no longer queues behind the lines already on
// their way to the window.
class ParticipantDirectory {
public:
    std::optional<TUserItem> find(int uid) const {
        const std::lock_guard lock(mutex_);
        const auto it = items_.find(uid);
        if (it == items_.end()) return std::nullopt;
        return it->second;
    }
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return items_.size();
    }

    // Main thread only, from the model.
    void put(const TUserItem& item) {
        const std::lock_guard lock(mutex_);
        items_.insert_or_assign(item.UID, item);
    }
    void erase(int uid) {
        const std::lock_guard lock(mutex_);
        items_.erase(uid);
    }
    void replaceAll(const std::vector<TUserItem>& users) {
        std::unordered_map<int, TUserItem> fresh;
        fresh.reserve(users.size());
        for (const TUserItem& user : users) fresh.insert_or_assign(user.UID, user);
        const std::lock_guard lock(mutex_);
        items_.swap(fresh);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<int, TUserItem> items_;
};

}  // namespace veltrin
