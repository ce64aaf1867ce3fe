/*
 * Builds the application's menu bar and turns menu choices into signals: classroom items emit
 * classroomCommand with their tag, the settings items emit settingsRequested with theirs, and
 * reconnect, quit, help, about and the connection speeds have signals of their own. Every item
 * keeps an integer tag in its action data, which tagOf reads back. Each top-level menu and submenu
 * is kept in menus_ and validated again on aboutToShow, so enabled states are recomputed each time
 * a menu opens rather than when state changes. sessionItems_ gathers what setSessionItemsVisible
 * hides or shows together.
 */
#include "app/MainMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "core/MenuRules.h"

namespace veltrin {

// Tags here are byte rates, not MenuTag values: the speed items store them as their data, and
// checkConnectionSpeed and checkedConnectionSpeed compare against them.
const std::vector<MainMenu::ConnectionSpeed>& MainMenu::connectionSpeeds() {
    // Byte rates of common upload speeds. Every tag is 0 or above 1000, so the items are always
    // enabled.
    static const std::vector<ConnectionSpeed> speeds{
        {0, "Unlimited"},
        {16000, "128 kbit/s"},
        {32000, "256 kbit/s"},
        {64000, "512 kbit/s"},
        {128000, "1 Mbit/s"},
        {256000, "2 Mbit/s"},
    };
    return speeds;
}

// Menus appear in the bar in the order they are built, File first and Help last.
MainMenu::MainMenu(QMenuBar& bar, QObject* parent) : QObject(parent) {
    bar.setAccessibleName(QStringLiteral("Main menu"));
    buildFileMenu(bar);
    buildWhiteboardMenu(bar);
    buildActionsMenu(bar);
    buildAudioMenu(bar);
    buildVideoMenu(bar);
    buildHelpMenu(bar);
}

// Separators, submenu entries and actions with no data have no tag; every other action yields its
// data, so Quit, Help and About yield 0.
std::optional<int> MainMenu::tagOf(const QAction& action) {
    if (action.isSeparator() || action.menu() != nullptr || !action.data().isValid()) return std::nullopt;
    return action.data().toInt();
}

QMenu* MainMenu::addMenu(QMenuBar& bar, const QString& title) {
    QMenu* menu = bar.addMenu(title);
    menus_ << menu;
    // The menu pointer is captured so the lambda validates exactly the menu that is opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validate(*menu); });
    return menu;
}

QAction* MainMenu::addItem(QMenu& menu, const QString& title, int tag) {
    QAction* action = menu.addAction(title);
    // The tag goes in the action's data, which is where tagOf, validate and actionForTag look for
    // it.
    action->setData(tag);
    return action;
}

QAction* MainMenu::addClassroomItem(QMenu& menu, const QString& title, int tag) {
    QAction* action = addItem(menu, title, tag);
    // The tag is captured by value, so each item emits its own tag however many items share this
    // helper.
    connect(action, &QAction::triggered, this, [this, tag] { emit classroomCommand(tag); });
    return action;
}

void MainMenu::buildFileMenu(QMenuBar& bar) {
    QMenu& file = *addMenu(bar, QStringLiteral("&File"));
    reconnect_ = addItem(file, QStringLiteral("&Reconnect"), MenuTag::Reconnect);
    connect(reconnect_, &QAction::triggered, this, &MainMenu::reconnectRequested);
    QAction* save = addClassroomItem(file, QStringLiteral("&Save Text Messages..."), MenuTag::SaveTextMessages);
    QAction* clear = addClassroomItem(file, QStringLiteral("C&lear Text Messages"), MenuTag::ClearTextMessages);
    QAction* separator = file.addSeparator();

    // The Share submenu is made from the File menu rather than the bar, so it is added to menus_
    // and hooked for validation here by hand, as addMenu would do.
    QMenu* share = file.addMenu(QStringLiteral("S&hare"));
    menus_ << share;
    connect(share, &QMenu::aboutToShow, this, [this, share] { validate(*share); });
    addClassroomItem(*share, QStringLiteral("&Presentations"), MenuTag::SharePresentations);
    addClassroomItem(*share, QStringLiteral("&Screen"), MenuTag::ShareScreen);
    addClassroomItem(*share, QStringLiteral("&Web Tour"), MenuTag::ShareWebTour);
    addClassroomItem(*share, QStringLiteral("Resource &Library"), MenuTag::ShareResourceLibrary);

    addClassroomItem(file, QStringLiteral("&Export Current Whiteboard..."), MenuTag::ExportCurrentWhiteboard);
    addClassroomItem(file, QStringLiteral("Export &All Whiteboards..."), MenuTag::ExportAllWhiteboards);
    addClassroomItem(file, QStringLiteral("&Upload Current Whiteboard to Presentations"),
                     MenuTag::UploadBoardToPresentations);
    file.addSeparator();

    QMenu* speedMenu = file.addMenu(QStringLiteral("Connection S&peed"));
    menus_ << speedMenu;
    connect(speedMenu, &QMenu::aboutToShow, this, [this, speedMenu] { validate(*speedMenu); });
    // Exclusive, so choosing one speed unchecks the previous one; the group is also how
    // checkConnectionSpeed and checkedConnectionSpeed find the items.
    speeds_ = new QActionGroup(this);
    speeds_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const ConnectionSpeed& speed : connectionSpeeds()) {
        QAction* item = addItem(*speedMenu, QString::fromLatin1(speed.title), speed.bytesPerSecond);
        item->setCheckable(true);
        speeds_->addAction(item);
        // Copied out of the loop variable, so the lambda keeps the rate after the loop moves on.
        const int rate = speed.bytesPerSecond;
        connect(item, &QAction::triggered, this, [this, rate] { emit connectionSpeedChosen(rate); });
    }

    QAction* settings = addItem(file, QStringLiteral("Se&ttings..."), MenuTag::Settings);
    settings->setShortcut(QKeySequence::Preferences);
    // Emits MenuTag::Settings as the tab tag; the audio, classroom and video settings items pass
    // their own tags to the same signal.
    connect(settings, &QAction::triggered, this, [this] { emit settingsRequested(MenuTag::Settings); });
    file.addSeparator();
    QAction* quit = addItem(file, QStringLiteral("&Quit"), 0);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &MainMenu::quitRequested);

    // Only these File entries hide without a session; the export and upload items, Connection
    // Speed, Settings and Quit stay visible.
    sessionItems_ << reconnect_ << save << clear << separator << share->menuAction();
}

void MainMenu::buildWhiteboardMenu(QMenuBar& bar) {
    QMenu& board = *addMenu(bar, QStringLiteral("&Whiteboard"));
    addClassroomItem(board, QStringLiteral("&New Whiteboard"), MenuTag::NewWhiteboard);
    addClassroomItem(board, QStringLiteral("&Remove Whiteboard"), MenuTag::RemoveWhiteboard);
    addClassroomItem(board, QStringLiteral("Remove &All Whiteboards"), MenuTag::RemoveAllWhiteboards);
    board.addSeparator();
    addClassroomItem(board, QStringLiteral("Remove &Markup"), MenuTag::RemoveMarkup);
    addClassroomItem(board, QStringLiteral("&Show or Hide Markup"), MenuTag::ToggleMarkup);
    board.addSeparator();
    addClassroomItem(board, QStringLiteral("&Give Whiteboard Access to All"), MenuTag::GiveBoardAccessToAll);
    addClassroomItem(board, QStringLiteral("&Take Whiteboard Access from All"), MenuTag::TakeBoardAccessFromAll);
    board.addSeparator();
    addClassroomItem(board, QStringLiteral("Actual Si&ze"), MenuTag::ScaleNone);
    addClassroomItem(board, QStringLiteral("Fit &Width"), MenuTag::ScaleFitWidth);
    addClassroomItem(board, QStringLiteral("&Fit All"), MenuTag::ScaleFitAll);
    sessionItems_ << board.menuAction();
}

void MainMenu::buildActionsMenu(QMenuBar& bar) {
    QMenu& actions = *addMenu(bar, QStringLiteral("&Actions"));
    addClassroomItem(actions, QStringLiteral("Raise &Hand"), MenuTag::MotionHand);
    addClassroomItem(actions, QStringLiteral("&Smile"), MenuTag::MotionSmile);
    addClassroomItem(actions, QStringLiteral("&Applause"), MenuTag::MotionClap);
    addClassroomItem(actions, QStringLiteral("&Yes"), MenuTag::MotionYes);
    addClassroomItem(actions, QStringLiteral("&No"), MenuTag::MotionNo);
    addClassroomItem(actions, QStringLiteral("A&way"), MenuTag::Away);
    actions.addSeparator();
    addClassroomItem(actions, QStringLiteral("&Clear All Motions"), MenuTag::ClearMotions);
    actions.addSeparator();
    addClassroomItem(actions, QStringLiteral("&Ping Participants with Sound"), MenuTag::PingWithSound);
    addClassroomItem(actions, QStringLiteral("Ping Participants &Silently"), MenuTag::PingSilent);
    sessionItems_ << actions.menuAction();
}

void MainMenu::buildAudioMenu(QMenuBar& bar) {
    QMenu& audio = *addMenu(bar, QStringLiteral("A&udio"));
    addClassroomItem(audio, QStringLiteral("Audio &Test..."), MenuTag::AudioTest);
    for (const auto& [title, tag] : {std::pair{QStringLiteral("Audio &Settings..."), MenuTag::AudioSettings},
                                     std::pair{QStringLiteral("&Classroom Settings..."), MenuTag::ClassroomSettings}}) {
        QAction* item = addItem(audio, title, tag);
        // The init-capture copies the binding, because before C++20 a structured binding cannot be
        // captured by name.
        connect(item, &QAction::triggered, this, [this, tag = tag] { emit settingsRequested(tag); });
    }
    audio.addSeparator();
    addClassroomItem(audio, QStringLiteral("&Give Microphone to All"), MenuTag::MicrophoneToAll);
    addClassroomItem(audio, QStringLiteral("T&ake Microphone from All"), MenuTag::MicrophoneFromAll);
    audio.addSeparator();
    addClassroomItem(audio, QStringLiteral("&Reconnect Audio"), MenuTag::ReconnectAudio);
    sessionItems_ << audio.menuAction();
}

void MainMenu::buildVideoMenu(QMenuBar& bar) {
    QMenu& video = *addMenu(bar, QStringLiteral("&Video"));
    addClassroomItem(video, QStringLiteral("&Start My Webcam"), MenuTag::StartMyWebcam);
    QAction* settings = addItem(video, QStringLiteral("Video &Settings..."), MenuTag::VideoSettings);
    connect(settings, &QAction::triggered, this, [this] { emit settingsRequested(MenuTag::VideoSettings); });
    sessionItems_ << video.menuAction();
}

void MainMenu::buildHelpMenu(QMenuBar& bar) {
    QMenu& help = *addMenu(bar, QStringLiteral("&Help"));
    QAction* support = addItem(help, QStringLiteral("Veltrin &Help"), 0);
    support->setShortcut(QKeySequence::HelpContents);
    connect(support, &QAction::triggered, this, &MainMenu::helpRequested);
    help.addSeparator();
    QAction* about = addItem(help, QStringLiteral("&About Veltrin"), 0);
    connect(about, &QAction::triggered, this, &MainMenu::aboutRequested);
}

// Does nothing until a validator is set, leaving items as built. Untagged actions, submenu entries
// among them, are skipped; their submenus validate themselves when they open. The '&' mnemonic
// markers are stripped, so the validator sees "Save Text Messages..." rather than "&Save Text
// Messages...".
void MainMenu::validate(QMenu& menu) {
    if (!validator_) return;
    for (QAction* action : menu.actions()) {
        const std::optional<int> tag = tagOf(*action);
        if (!tag) continue;
        action->setEnabled(validator_(*tag, action->text().remove(u'&')));
    }
}

void MainMenu::setSessionItemsVisible(bool visible) {
    // Hiding a menu's menuAction hides the whole menu in the bar, so one loop covers single items
    // and whole menus alike.
    for (QAction* item : sessionItems_) item->setVisible(visible);
}

// Searches menus in menus_ order (File, Share, Connection Speed, Whiteboard, Actions, Audio,
// Video, Help) and returns the first match, so a tag several items share finds the earliest: tag 0
// finds Quit in File before Unlimited in Connection Speed. nullptr when no item has the tag.
QAction* MainMenu::actionForTag(int tag) const {
    for (const QMenu* menu : menus_) {
        for (QAction* action : menu->actions()) {
            if (tagOf(*action) == tag) return action;
        }
    }
    return nullptr;
}

void MainMenu::checkConnectionSpeed(int bytesPerSecond) {
    // Matches on the stored byte rate, e.g. 64000 checks "512 kbit/s".
    for (QAction* item : speeds_->actions()) item->setChecked(item->data().toInt() == bytesPerSecond);
}

int MainMenu::checkedConnectionSpeed() const {
    const QAction* checked = speeds_->checkedAction();
    // -1 marks that no item is checked, kept apart from 0, which is the Unlimited rate.
    return checked != nullptr ? checked->data().toInt() : -1;
}

}  // namespace veltrin
