#include "mappingeditor.h"

#include "areasource.h"
#include "document/area.h"
#include "mappingeditordialog.h"

#include <QPointer>

MappingEditor::MappingEditor(AreaSource *source, QObject *parent) : QObject(parent), m_source(source) {}

void MappingEditor::exec()
{
    QPointer<Area> area = m_source->area();
    if (!area)
        return;
    MappingEditorDialog dialog(area->drawingScale(), area->radiusOfInfluence());
    // The area may go while the dialog is open (a project replaced by a script).
    if (dialog.exec() != QDialog::Accepted || !area)
        return;
    area->setDrawingScale(dialog.scale());
    area->setRadiusOfInfluence(dialog.radius());
}
