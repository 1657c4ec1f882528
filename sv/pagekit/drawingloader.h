#pragma once

#include <QObject>
#include <QString>

// Asks for a floor-plan image file, starting where the last one was chosen; the
// place is kept in the settings from one run to the next.
class DrawingLoader : public QObject
{
    Q_OBJECT
public:
    explicit DrawingLoader(QObject *parent = nullptr);
    ~DrawingLoader() override;

    QString openPath() const { return m_openPath; }

signals:
    void pathSelected(const QString &path);

public slots:
    // Nothing happens when the engineer cancels.
    void exec();

private:
    QString m_openPath;
};
