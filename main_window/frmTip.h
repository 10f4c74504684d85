#pragma once
// The tip of the day: one random tip from the current language's tip file, another on
// request, and the "ShowTips" setting that decides whether it opens at start-up.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class frmTip : public QDialog {
    Q_OBJECT
public:
    explicit frmTip(QWidget *parent = nullptr);
    ~frmTip() override;

    // Fills TipList from the tip file of CurrentLanguage and shows a random tip; false when
    // there is no such file or it cannot be read.
    bool LoadTips();
    // Shows tip number CurrentTip; with no tips nothing changes.
    void DisplayCurrentTip();

    QStringList TipList;  // the tips in file order; CurrentTip counts from 1
    qint32 CurrentTip = 0;

    // The tip file of a language.
    static QString tipFilePath(const QString &languageCode);

private:
    void Form_Load();
    void ShowRandomTip();

    QLabel *Label1 = nullptr;
    QLabel *lblTipText = nullptr;
    QCheckBox *chkLoadTipsAtStartup = nullptr;
    QPushButton *cmdNextTip = nullptr;
    QPushButton *cmdOK = nullptr;
};
