#pragma once
// The known issues window: the lines of "KnownIssues.txt" in the application folder.
#include <QWidget>

class QListWidget;

class frmIssues : public QWidget {
    Q_OBJECT
public:
    explicit frmIssues(QWidget *parent = nullptr);
    ~frmIssues() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();

    QListWidget *lstKnown = nullptr;
};
