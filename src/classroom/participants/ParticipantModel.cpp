/*
 * Keeps the room's participants in users_, in display order, with one entry per uid, the login
 * times of each uid's connections, and the motion counters. Each change edits users_ and then
 * copies the entry to directory_ through published, or the whole list through publishAll inside
 * Safe_UpdateUserListView. That refresh may resort, renumbers the raised hands and tells the host
 * to reload the rows. Lookups scan users_ linearly by UID, and most entry points return early for
 * a uid not in the list.
 */
#include "ParticipantModel.h"

#include <QString>

#include <algorithm>

#include "session/OutgoingCommands.h"
#include "wire/CommandIds.h"

namespace veltrin {

namespace {

// Duration in seconds passed to displayToast for the video started and stopped messages.
constexpr double kVideoToastSeconds = 2.5;

// Both names are case-folded, then compared in the locale's order. localeAwareCompare may answer
// any negative or positive number, so the result is brought to -1, 0 or 1. Example: "alice" and
// "Bob" fold to "alice" and "bob", compare below zero, and the answer is -1.
int compareNames(const TUserItem& a, const TUserItem& b) {
    const int c = QString::fromStdString(a.FullName)
                      .toCaseFolded()
                      .localeAwareCompare(QString::fromStdString(b.FullName).toCaseFolded());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int compareParticipants(SortOrder order, const TUserItem& a, const TUserItem& b) {
    switch (order) {
    case SortOrder::Unsorted:
        return 0;
    case SortOrder::Alphabetical:
        return compareNames(a, b);
    case SortOrder::ModeratorsOnTop:
        // Higher UserTypeID first, for example 1000 before 0. Equal types answer 1, never 0.
        return a.UserTypeID > b.UserTypeID ? -1 : 1;
    case SortOrder::SpeakersOnTop:
        // Higher code first: Speaking 4, then Forbidden 3, then Allowed 2. Equal codes answer 1.
        return a.statusPack.Mike_Status > b.statusPack.Mike_Status ? -1 : 1;
    case SortOrder::RaisedHandsOnTop: {
        const bool aHand = a.statusPack.MotionStatus == Motion::Hand;
        const bool bHand = b.statusPack.MotionStatus == Motion::Hand;
        if (!aHand && !bHand) return compareNames(a, b);
        if (aHand && !bHand) return -1;
        if (!aHand && bHand) return 1;
        // Both hands raised: the lower queue index goes first, for example index 2 before index 5.
        // An equal index answers 1.
        return a.statusPack.MotionIndex >= b.statusPack.MotionIndex ? 1 : -1;
    }
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

void ParticipantModel::reset() {
    users_.clear();
    connections_.clear();
    handsCount_ = positiveCount_ = negativeCount_ = 0;
    sortOrder_ = SortOrder::Unsorted;
    voiceAllowed_ = boardAllowed_ = videoAllowed_ = breakoutRoomsAllowed_ = false;
    // With users_ now empty, this empties the directory as well. localUid_ and localUserType_ are
    // left as they were.
    publishAll();
}

void ParticipantModel::setLocalUser(int uid, int userType) {
    localUid_ = uid;
    localUserType_ = userType;
}

TUserItem* ParticipantModel::find(int uid) {
    // First match only. Safe_AddUserItem replaces an existing entry rather than adding a second
    // one, so users_ holds at most one entry per UID.
    const auto it = std::find_if(users_.begin(), users_.end(), [uid](const TUserItem& u) { return u.UID == uid; });
    return it == users_.end() ? nullptr : &*it;
}

const TUserItem* ParticipantModel::findUser(int uid) const {
    // The cast does not lead to a write: find only searches.
    return const_cast<ParticipantModel*>(this)->find(uid);  // NOLINT: one search for both constnesses
}

std::optional<TUserItem> ParticipantModel::getUserByID(int uid) const {
    if (const TUserItem* user = findUser(uid)) return *user;
    return std::nullopt;
}

bool ParticipantModel::Safe_ModifyUser(int uid, const std::function<void(TUserItem&)>& change) {
    TUserItem* user = find(uid);
    if (user == nullptr) return false;
    change(*user);
    // The changed entry reaches the directory, but the host is not told and the list is not
    // resorted.
    published(user);
    return true;
}

// Counts entries in users_, one per uid, not connections.
std::string ParticipantModel::caption() const { return "Attendees [" + std::to_string(users_.size()) + "]"; }
std::string ParticipantModel::handsText() const { return "Hands: " + std::to_string(handsCount_); }
std::string ParticipantModel::positiveText() const { return "Yes: " + std::to_string(positiveCount_); }
std::string ParticipantModel::negativeText() const { return "No: " + std::to_string(negativeCount_); }

void ParticipantModel::setSortOrder(SortOrder order) {
    sortOrder_ = order;
    Safe_UpdateUserListView(true);
}

void ParticipantModel::Safe_AddUserItem(const TUserItem& item) {
    // operator[] makes an empty list for a new uid. A login time already present means the same
    // connection announced again, so nothing is added. Sorting keeps the oldest time first, which
    // is the one a leave removes. Example: times {100} plus a rejoin at 200 gives {100, 200}.
    std::vector<double>& logins = connections_[item.UID];
    if (std::find(logins.begin(), logins.end(), item.LocalLoginDateTime) == logins.end()) {
        logins.push_back(item.LocalLoginDateTime);
        std::sort(logins.begin(), logins.end());
    }
    if (TUserItem* existing = find(item.UID)) {
        *existing = item;
    } else {
        users_.push_back(item);
    }
    // The directory sees the new entry at once. Its place in the sorted list waits for the next
    // Safe_UpdateUserListView.
    directory_.put(item);
}

void ParticipantModel::Safe_RemoveUserItem(int uid) {
    // A leave comes from the older connection of a user on two: the newer one stays.
    if (const auto it = connections_.find(uid); it != connections_.end() && it->second.size() > 1) {
        // Continuing the example: {100, 200} becomes {200}, and the entry and the directory stay
        // as they are.
        it->second.erase(it->second.begin());
        return;
    }
    connections_.erase(uid);
    std::erase_if(users_, [uid](const TUserItem& u) { return u.UID == uid; });
    directory_.erase(uid);
}

void ParticipantModel::Safe_UpdateUserListView(bool resort) {
    // With Unsorted the list keeps the order of arrival, whatever `resort` says.
    if (resort && sortOrder_ != SortOrder::Unsorted) {
        // Stable, and driven only by the "before" answer: the comparators answer "after" for equal
        // entries both ways round, which an unstable sort may not be given.
        std::stable_sort(users_.begin(), users_.end(), [order = sortOrder_](const TUserItem& a, const TUserItem& b) {
            return compareParticipants(order, a, b) < 0;
        });
    }
    // Hand numbers are recomputed on every refresh, resorted or not.
    assignHandNumbers();
    publishAll();
    host_.participantListRefreshed();
}

// Visits the entries in ascending MotionIndex and numbers only the raised hands, from 1. Example:
// hands with index 3 and 1 get HandNumber 2 and 1. Entries without a hand keep whatever HandNumber
// they had. The pointers stay valid because users_ is not resized here.
void ParticipantModel::assignHandNumbers() {
    std::vector<TUserItem*> byIndex;
    byIndex.reserve(users_.size());
    for (TUserItem& user : users_) byIndex.push_back(&user);
    std::stable_sort(byIndex.begin(), byIndex.end(), [](const TUserItem* a, const TUserItem* b) {
        return a->statusPack.MotionIndex < b->statusPack.MotionIndex;
    });
    int next = 1;
    for (TUserItem* user : byIndex) {
        if (user->statusPack.isHand()) user->HandNumber = next++;
    }
}

void ParticipantModel::Safe_SetMikeStatus(int uid, int status) {
    TUserItem* user = find(uid);
    if (user == nullptr) return;
    // Reset is resolved here: VoiceAllowed true gives 2 (Allowed), false gives 3 (Forbidden).
    if (status == MikeStatus::Reset) status = user->VoiceAllowed ? MikeStatus::Allowed : MikeStatus::Forbidden;
    user->statusPack.Mike_Status = status;
    published(user);
}

void ParticipantModel::Safe_UpdateAudioStatusOfUser(int uid, int status) {
    TUserItem* user = find(uid);
    if (user == nullptr) return;
    // Only the exact Allowed code grants voice; any other status, Speaking included, sets
    // VoiceAllowed false.
    user->VoiceAllowed = status == MikeStatus::Allowed;
    if (uid == localUid_) {
        if (host_.isMicActive()) {
            // For the own user, a held speaking channel is released first; with no connection
            // nothing is sent. The controls are then recomputed from the new permission.
            if (OutgoingCommands* out = host_.connection()) out->send_SimpleCommand(cmd::ReleaseSpeakingChannel);
        }
        host_.updateMyControls();
    }
    user->statusPack.Mike_Status = status;
    Safe_UpdateUserListView(true);
}

void ParticipantModel::Safe_UpdateBoardStatusOfUser(int uid, bool allowed) {
    TUserItem* user = find(uid);
    if (user == nullptr) return;
    user->BoardAllowed = allowed;
    Safe_UpdateUserListView(false);
}

void ParticipantModel::Safe_UpdateMotionStatus(int uid, int motion) {
    if (find(uid) == nullptr) return;
    // decFirst true: the participant's previous motion is taken off its counter before the new one
    // counts. Resorting happens only when the hand count moved.
    const bool handsChanged = updateMotionStatusDecFirst(uid, motion, true);
    Safe_UpdateUserListView(handsChanged);
}

// A new hand from the participant is queued last. With two hands already counted, the count
// becomes 3 and MotionIndex 3. A server value such as 1003 gives MotionIndex 3 and is stored as a
// plain Hand. Smile, Clap, None and exactly 1000 are stored as given and counted nowhere.
bool ParticipantModel::updateMotionStatusDecFirst(int uid, int motion, bool decFirst) {
    TUserItem* user = find(uid);
    if (user == nullptr) return false;
    TClientStatusPack& pack = user->statusPack;
    bool handsChanged = false;
    if (decFirst) {
        if (pack.isHand()) {
            --handsCount_;
            handsChanged = true;
        } else if (pack.isYES()) {
            --positiveCount_;
        } else if (pack.isNO()) {
            --negativeCount_;
        }
    }
    pack.MotionStatus = motion;
    if (motion == Motion::No) {
        ++negativeCount_;
    } else if (motion == Motion::Yes) {
        ++positiveCount_;
    } else if (motion == Motion::Hand) {
        ++handsCount_;
        pack.MotionIndex = handsCount_;
        handsChanged = true;
    } else if (motion > Motion::ServerHandBase) {
        ++handsCount_;
        pack.MotionIndex = motion - Motion::ServerHandBase;
        pack.MotionStatus = Motion::Hand;
        handsChanged = true;
    }
    // A counter can only go below zero when the server takes back a motion it never announced;
    // the label must not show a negative count for it.
    handsCount_ = std::max(handsCount_, 0);
    positiveCount_ = std::max(positiveCount_, 0);
    negativeCount_ = std::max(negativeCount_, 0);
    published(user);
    return handsChanged;
}

void ParticipantModel::Safe_ClearMotions() {
    // HandNumber is reset here because assignHandNumbers leaves entries without a hand untouched.
    handsCount_ = positiveCount_ = negativeCount_ = 0;
    for (TUserItem& user : users_) {
        user.statusPack.MotionStatus = Motion::None;
        user.statusPack.MotionIndex = 0;
        user.TickVisible = false;
        user.HandNumber = 0;
    }
    Safe_UpdateUserListView(true);
}

void ParticipantModel::clearGreenTics() {
    for (TUserItem& user : users_) user.TickVisible = false;
    Safe_UpdateUserListView(true);
}

void ParticipantModel::Safe_SetGreenTickToUser(int uid) {
    if (TUserItem* user = find(uid)) {
        user->TickVisible = true;
        Safe_UpdateUserListView(false);
    }
}

void ParticipantModel::Safe_SetOnlineStatusToUser(int uid, int status) {
    if (TUserItem* user = find(uid)) {
        user->OnlineStatus = status;
        Safe_UpdateUserListView(false);
    }
}

void ParticipantModel::setAppShareStatusToUser(int uid, int status) {
    if (TUserItem* user = find(uid)) {
        user->statusPack.AppShareStatus = status;
        published(user);
    }
}

void ParticipantModel::setTypingStatusOfUser(int uid, bool typing) {
    if (TUserItem* user = find(uid)) {
        user->TypingStatus = typing;
        Safe_UpdateUserListView(false);
    }
}

void ParticipantModel::Safe_ToggleModeratorStatusOfUser(int uid, int userType) {
    if (uid == localUid_) {
        // Runs even when the uid is not listed. Any type above 0 grants the own board and voice,
        // and 0 removes them. The host is told before the list entry changes.
        boardAllowed_ = voiceAllowed_ = userType > 0;
        localUserType_ = userType;
        host_.localUserTypeChanged(userType);
        host_.updateMyControls();
    }
    if (TUserItem* user = find(uid)) {
        user->UserTypeID = userType;
        TClientStatusPack& pack = user->statusPack;
        // Type 0 removes board and voice, and 1000 or more grants them. Types 1 to 999 change only
        // UserTypeID. A participant who is speaking keeps the Speaking code either way.
        if (userType == 0) {
            pack.Board_BoardAllowed = false;
            user->VoiceAllowed = false;
            if (pack.Mike_Status != MikeStatus::Speaking) pack.Mike_Status = MikeStatus::Forbidden;
        } else if (userType >= 1000) {
            pack.Board_BoardAllowed = true;
            user->VoiceAllowed = true;
            if (pack.Mike_Status != MikeStatus::Speaking) pack.Mike_Status = MikeStatus::Allowed;
        }
    }
    Safe_UpdateUserListView(true);
}

void ParticipantModel::Safe_UpdateVideoStatus(int uid, bool isOn) {
    TUserItem* user = find(uid);
    if (user == nullptr) return;
    // The codes stored are 4 when the video is on and 2 when it is off.
    user->statusPack.Video_Status = isOn ? 4 : 2;
    // The own user's video gives no toast.
    if (uid != localUid_) {
        host_.displayToast(isOn ? user->FullName +
                                      " started live video. Click the webcam icon next to their name to watch it."
                                : user->FullName + " stopped their video.",
                           kVideoToastSeconds);
    }
    Safe_UpdateUserListView(false);
}

void ParticipantModel::Safe_BreakoutRoomsStatus(bool allowed) {
    // Only the own flag changes; there is no list refresh.
    setBreakoutRoomsAllowed(allowed);
    host_.updateMyControls();
}

}  // namespace veltrin
