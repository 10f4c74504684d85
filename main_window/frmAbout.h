#pragma once
// The about window: version, the program's revisions from "ChangeLog.txt", a credit line
// and two links to the maker's web site and forum.
#include <QDialog>
#include <QPixmap>

class QLabel;
class QListWidget;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // "major.minor.revision" of this build.
    static QString versionText();
    // Host names of the maker's web site and forum shown by the two links.
    static const QString kWebHost;
    static const QString kForumHost;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void openLink(const QLabel *label);

    QPixmap m_picture;
    QLabel *lblVersion = nullptr;
    QListWidget *lstRevisions = nullptr;
    QLabel *lblCredit = nullptr;
    QLabel *lblTHWWeb = nullptr;
    QLabel *lblTHWForum = nullptr;
    QPushButton *cmdOk = nullptr;
};
