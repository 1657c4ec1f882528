#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

struct Mode;
class QToolBar;

// The tool bar of large mode buttons and the one current mode. Every button but the
// Survey button (index 2, which also starts and stops an assessment) is in one
// exclusive group.
class ModeSelector : public QObject
{
    Q_OBJECT
public:
    ModeSelector();
    ~ModeSelector() override;

    void addMode(Mode *mode);
    QList<Mode *> modes() const { return m_modes; }
    Mode *current() const { return m_current; }
    QToolBar *toolBar();

signals:
    void modeChanged(Mode *mode);

private slots:
    void triggered();
    void onOrientationChanged(Qt::Orientation orientation);

public slots:
    void allowModeChanges();
    void disallowModeChanges();

private:
    QPointer<QToolBar> m_toolBar;
    QList<Mode *> m_modes;
    Mode *m_current = nullptr;
};
