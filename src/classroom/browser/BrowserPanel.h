#pragma once

#include <functional>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace veltrin {

class BrowserFeature;

// The guided browser's page of the classroom: back, forward, reload, blank, the address field
// and the history button above the web view, which is put in on first use.
class BrowserPanel final : public QWidget {
    Q_OBJECT

public:
    BrowserPanel(BrowserFeature& feature, QWidget* parent);

    QComboBox* webViewCombo() const { return combo_; }
    QToolButton* webViewDisclosure() const { return disclosure_; }
    // Opens the room's web links (the library's window), where the classroom has one.
    void setWebLinksOpener(std::function<void()> open);
    QToolButton* webLinksButton() const { return links_; }
    void setAddressText(const QString& text);
    QString addressText() const;
    // Where the web view goes.
    QWidget* viewHolder() const { return holder_; }
    void showWebView(QWidget* view);
    void setControlsEnabled(bool enabled);

private:
    BrowserFeature& feature_;
    QComboBox* combo_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* reload_;
    QToolButton* blank_;
    QToolButton* disclosure_;
    QToolButton* links_;
    std::function<void()> openLinks_;
    QWidget* holder_;
    QVBoxLayout* holderLayout_;
};

// The floating welcome panel (`pnlWelcomePage`): a web view with `lblTips` and the check box
// `cbShowWelcomeTips` below it and a close button. A child window of the main window.
class WelcomePanel final : public QWidget {
    Q_OBJECT

public:
    WelcomePanel(BrowserFeature& feature, QWidget* mainWindow);

    QLabel* lblTips() const { return lblTips_; }
    QCheckBox* cbShowWelcomeTips() const { return cbShowWelcomeTips_; }
    QWidget* viewHolder() const { return holder_; }
    void showWebView(QWidget* view);

private:
    QLabel* lblTips_;
    QCheckBox* cbShowWelcomeTips_;
    QWidget* holder_;
    QVBoxLayout* holderLayout_;
};

}  // namespace veltrin
