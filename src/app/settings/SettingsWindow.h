#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

#include "video/VideoCamera.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace veltrin {

class DefaultFlags;
class VideoSettingsPage;

// One entry of a pop-up whose tag is a number (a device id) or a text (a camera's unique id).
struct SettingsChoice {
    QVariant tag;
    QString title;
    bool operator==(const SettingsChoice&) const = default;
};

// What the settings window may change in the open session at once, and what it lists. Every
// member may be empty (no session, nothing to list).
struct SettingsSession {
    // Speakers (input false) or microphones, "Default Device" (-1) first.
    std::function<std::vector<SettingsChoice>(bool input)> audioDevices;
    // Cameras (default: the system's, then the test pattern).
    std::function<std::vector<video::CameraEntry>()> cameras;
    // A device chosen: reopened at once while an audio channel exists.
    std::function<void(bool input, int deviceId)> audioDeviceChosen;
    // A live main connection exists (the microphones count can be sent), and the own user type.
    std::function<bool()> connected;
    std::function<int()> ownUserType;
    std::function<void(int count)> sendNumberOfMikes;
    // The window closed by any way: the automatic microphone values are applied again.
    std::function<void()> closed;
};

// The settings window: every persisted preference as a control, on four tabs. It reads the store
// when it opens (load()), writes it on Apply, empties it on Reset to defaults, and changes nothing
// on Cancel. Device choices take effect at once, as the session needs them.
class SettingsWindow final : public QDialog {
    Q_OBJECT
public:
    enum Tab { ConnectionTab = 0, AudioTab = 1, ClassroomTab = 2, VideoTab = 3 };

    SettingsWindow(DefaultFlags& settings, SettingsSession session, QWidget* parent);

    // Reloads the store into the controls (the window is reused while open).
    void load();
    // The tab an item's tag asks for (702 audio, 703 classroom, 802 video); other tags keep it.
    void selectTabForTag(int tag);
    int currentTab() const;

    // The push-to-talk keys offered (virtual key codes of F1 to F12).
    static const std::vector<int>& pushToTalkKeys();

    void apply();
    void resetToDefaults();

signals:
    void windowClosed();

protected:
    void done(int result) override;

private:
    QWidget* buildConnectionTab();
    QWidget* buildAudioTab();
    QWidget* buildClassroomTab();
    QWidget* buildVideoTab();
    void updateProxyFields();
    void updateMikesCountEnabled();
    void fillDevices(QComboBox* box, bool input);

    DefaultFlags& settings_;
    SettingsSession session_;
    QTabWidget* tabs_;
    QComboBox* proxyType_ = nullptr;
    QLineEdit* proxyAddress_ = nullptr;
    QSpinBox* proxyPort_ = nullptr;
    QLineEdit* proxyUser_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    QComboBox* speaker_ = nullptr;
    QComboBox* microphone_ = nullptr;
    QComboBox* pushToTalk_ = nullptr;
    QCheckBox* autoMic_ = nullptr;
    QComboBox* mikesCount_ = nullptr;
    QCheckBox* reminder_ = nullptr;
    QLineEdit* recorderName_ = nullptr;
    QCheckBox* tips_ = nullptr;
    QCheckBox* beepEnter_ = nullptr;
    QCheckBox* beepExit_ = nullptr;
    QCheckBox* beepMessages_ = nullptr;
    QCheckBox* beepMotions_ = nullptr;
    QCheckBox* noticesInChat_ = nullptr;
    QComboBox* slideQuality_ = nullptr;
    VideoSettingsPage* video_ = nullptr;
};

}  // namespace veltrin
