#pragma once
// A small window above all others with two progress bars. It tells the main window
// through its property "ProgressShowing" while it is shown.
#include "widgets/Export.h"

#include <QTimer>
#include <QWidget>

class QProgressBar;

class VN_WIDGETS_EXPORT frmProgressVN : public QWidget {
    Q_OBJECT
public:
    explicit frmProgressVN(QWidget *parent = nullptr);
    ~frmProgressVN() override;

    qint16 Progress1Min() const;
    void setProgress1Min(qint16 v);
    qint16 Progress1Max() const;
    void setProgress1Max(qint16 v);
    qint16 Progress1Value() const;
    void setProgress1Value(qint16 v);
    qint16 Progress2Min() const;
    void setProgress2Min(qint16 v);
    qint16 Progress2Max() const;
    // Below 1 gives 1.
    void setProgress2Max(qint16 v);
    qint16 Progress2Value() const;
    // Taken only when not above bar 2's maximum.
    void setProgress2Value(qint16 v);
    QString Title() const { return windowTitle(); }
    void setTitle(const QString &title) { setWindowTitle(title); }

    // Closes the window from the program (the user's close box is refused).
    void unload();

    QProgressBar *pb1 = nullptr;
    QProgressBar *pb2 = nullptr;
    QTimer tmr;

public slots:
    // Lets waiting events run.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTopmost(bool on);
    bool m_closing = false;
};
