#pragma once
// The desired changes window: the user's list of wished-for changes, kept in "Desired.txt"
// in the application folder and written back on Save.
#include <QByteArray>
#include <QString>
#include <QWidget>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class frmDesiredChanges : public QWidget {
    Q_OBJECT
public:
    explicit frmDesiredChanges(QWidget *parent = nullptr);
    ~frmDesiredChanges() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void txtChange_Change();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdSave_Click();

    QListWidget *lstExisting = nullptr;
    QPlainTextEdit *txtChange = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;
    QString m_notReadWhole;  // why the file may not be replaced; empty when it may
    QByteArray m_readStamp;  // the file as the window read it (see fileStamp)
};
