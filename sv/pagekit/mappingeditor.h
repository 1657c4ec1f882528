#pragma once

#include <QObject>

class AreaSource;

// Edits the current area's drawing scale and radius of influence as typed numbers.
class MappingEditor : public QObject
{
    Q_OBJECT
public:
    MappingEditor(AreaSource *source, QObject *parent = nullptr);

public slots:
    // Does nothing without a current area; a cancelled dialog changes nothing.
    void exec();

private:
    AreaSource *m_source;
};
