#pragma once

#include "pagekit/leavewarning.h"

#include <QWidget>

class EcosystemModel;
class EcosystemView;

// The "Ecosystem Types" page of the Advanced page. When the page is left it warns if
// the golden client counts add up to more than the test equipment is meant to carry.
class EcosystemWidget : public QWidget, public LeaveWarning
{
    Q_OBJECT
public:
    explicit EcosystemWidget(QWidget *parent = nullptr);
    // The view goes first, so that it keeps the header state of a filled table.
    ~EcosystemWidget() override;

    EcosystemModel *model() const { return m_model; }
    EcosystemView *view() const { return m_view; }
    // True while the golden client counts add up to 64 or less.
    bool clientCountWithinLimit() const;
    void leaveWarning() override;

private:
    EcosystemModel *m_model;
    EcosystemView *m_view;
};
