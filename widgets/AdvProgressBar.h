#pragma once
// A horizontal progress bar, plain or as a blue gradient, that can lie over one panel of
// its host window's status bar (the QStatusBar named "sb"; its panels are the widgets
// added to it, in the order they were added, counted from 1).
#include "widgets/Export.h"

#include <QPointer>
#include <QWidget>

class VN_WIDGETS_EXPORT AdvProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float Value READ Value WRITE setValue)
    Q_PROPERTY(float Min READ Min WRITE setMin)
    Q_PROPERTY(float Max READ Max WRITE setMax)
    Q_PROPERTY(qint32 Percent READ Percent WRITE setPercent)
    Q_PROPERTY(bool Gradient READ Gradient WRITE setGradient)
    Q_PROPERTY(qint32 StatusBarPanelIndex READ StatusBarPanelIndex WRITE setStatusBarPanelIndex)

public:
    explicit AdvProgressBar(QWidget *parent = nullptr);
    ~AdvProgressBar() override;

    float Value() const { return m_value; }
    // Stores the value; the bar is repainted at the next paint (changes coalesce).
    void setValue(float value);
    float Min() const { return m_min; }
    void setMin(float min);
    float Max() const { return m_max; }
    void setMax(float max);
    // Stored only; it has no visible effect.
    qint32 Percent() const { return m_percent; }
    void setPercent(qint32 percent) { m_percent = percent; }
    bool Gradient() const { return m_gradient; }
    void setGradient(bool on);
    QWidget *MyParent() const { return m_myParent; }
    // The control becomes a child of that window (visible as before).
    void setMyParent(QWidget *parent);
    qint32 StatusBarPanelIndex() const { return m_panelIndex; }
    // Lies over that panel (1-based) and follows it when the status bar is laid out anew.
    void setStatusBarPanelIndex(qint32 index);

    // Blue level of the gradient at a scale value: it starts at Min and rises by one at
    // every whole number and every odd number plus one half on a 0.05 grid (at most 255).
    int gradientLevelAt(double x) const;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToPanel();
    QWidget *panelWidget() const;

    float m_value = 0;
    float m_min = 0;
    float m_max = 100;
    qint32 m_percent = 0;
    bool m_gradient = false;
    QPointer<QWidget> m_myParent;
    qint32 m_panelIndex = 0;
    QPointer<QWidget> m_panel;
};
