// The ecosystem report: connected clients per ecosystem group, then the upstream and
// downstream ecosystem traffic.
#include "reportbuilder.h"

#include "base/metricnames.h"
#include "findchildlayer.h"
#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "document/result.h"

namespace {

// The branch of that name below "Ecosystem": directly, or below the first ecosystem
// device layer that holds it.
Layer *findEcosystemBranch(Layer *ecosystem, const QString &name)
{
    // A direct child wins: the device layers are searched only when no layer of that name lies
    // right below "Ecosystem".
    if (Layer *direct = findChildLayer(ecosystem, name))
        return direct;
    // The search goes one level down and stops at the first device, in layers() order, that holds
    // the name. If two devices hold such a branch, the second one's does not reach the report.
    for (Layer *device : ecosystem->layers()) {
        if (Layer *branch = findChildLayer(device, name))
            return branch;
    }
    return nullptr;
}

} // namespace

// The short and the full report draw the same maps; m_fullReport only adds the header, headings
// and explaining texts.
void ReportBuilder::writeEcosystemReport()
{
    pageBreak();
    if (m_fullReport) {
        // The header picture is added and inserted under one name, so the two strings must stay
        // equal.
        addSectionHeader(QStringLiteral("\tEcosystem Report"), QStringLiteral("header-ECORPT.image"));
        insertPicture(QStringLiteral("header-ECORPT.image"));
        m_cursor.insertText(QStringLiteral("\n\n"));
        m_cursor.insertText(
            QStringLiteral("The HeatVorn maps below indicate the quality of the Ecosystem traffic providing a "
                           "background load to the assessment. These Heatvorns are different in nature to the "
                           "assessment Heatvorns.  For Ecosystem traffic, each point shows the quality of the "
                           "stationary Ecosystem traffic at the time of the assessment measurement and not, as is the "
                           "case with the assessment Heatvorns, the quality of the traffic seen at that point.\n\n"),
            m_textFormat);
    }
    writeClientCountSections();
    pageBreak();
    writeTrafficSection(true);
    pageBreak();
    writeTrafficSection(false);
}

// Writes one section per group of the result, so a result without groups adds nothing here, not
// even a page break.
void ReportBuilder::writeClientCountSections()
{
    for (const QString &group : m_heatVorn->result()->ecosystemGroups()) {
        if (m_fullReport) {
            m_cursor.insertText(QStringLiteral("Number of Ecosystem %1 clients\n").arg(group), m_sectionHeadingFormat);
            m_cursor.insertText(QStringLiteral("The HeatVorn map below indicates the number of Ecosystem %1 clients "
                                               "connected during the assessment. Any degradation in performance will "
                                               "directly correlate with user experience.\n\n")
                                    .arg(group),
                                m_textFormat);
        }
        m_cursor.insertText(QStringLiteral("%1 clients connected\n").arg(group));
        // The tag is built from the group, so that a group "Voice" gets "VoiceClientCount" and
        // different groups get different tags.
        renderEcosystemLayer(group, MetricName::EcosystemConnectedClientCount,
                             group + QStringLiteral("ClientCount"));
        pageBreak();
    }
}

// The direction word also forms the layer name: upstream asks for "Upstream Rate", which must
// match a layer below the traffic branch, or the section ends with the no-data text.
void ReportBuilder::writeTrafficSection(bool upstream)
{
    const QString direction = upstream ? QStringLiteral("Upstream") : QStringLiteral("Downstream");
    const QString title = QStringLiteral("%1 Ecosystem Traffic (Mbps)\n").arg(direction);
    if (m_fullReport) {
        m_cursor.insertText(title, m_sectionHeadingFormat);
        m_cursor.insertText(
            QStringLiteral("The HeatVorn map below indicates %1 Ecosystem traffic in Mbps.\n\n").arg(direction),
            m_textFormat);
    }
    m_cursor.insertText(title);
    renderEcosystemLayer(QString(), direction + QStringLiteral(" Rate"),
                         upstream ? QStringLiteral("ecoUpTraffic") : QStringLiteral("ecoDownTraffic"));
}

// Goes down from the root to "Ecosystem", to the metric's branch and to the map's own layer. The
// first step that fails writes a message in place of the map and returns, so the caller carries on
// with the next section.
void ReportBuilder::renderEcosystemLayer(const QString &group, const QString &layerName, const QString &tag)
{
    Layer *tree = m_heatVorn ? m_heatVorn->tree() : nullptr;
    if (!tree) {
        insertMissing(QStringLiteral("\n\nCan't find the layer tree!\n\n"));
        return;
    }
    Layer *ecosystem = findChildLayer(tree, QStringLiteral("Ecosystem"));
    if (!ecosystem) {
        insertMissing(QStringLiteral("\n\nCan't find Client node\n\n"));
        return;
    }
    Layer *mapLayer = nullptr;
    // The group decides the branch: with one, the layer of that name below the client counts is
    // taken; an empty one, as writeTrafficSection passes, takes layerName below the traffic.
    if (!group.isEmpty()) {
        Layer *parent = findEcosystemBranch(ecosystem, MetricName::EcosystemConnectedClientCount);
        if (!parent) {
            insertMissing(QStringLiteral("\n\nCan't find Ecosystem Connected Client Count node\n\n"));
            return;
        }
        mapLayer = findChildLayer(parent, group);
    } else {
        Layer *parent = findEcosystemBranch(ecosystem, MetricName::EcosystemTraffic);
        if (!parent) {
            insertMissing(QStringLiteral("\n\nCan't find Ecosystem Traffic node\n\n"));
            return;
        }
        mapLayer = findChildLayer(parent, layerName);
    }
    // A branch that lacks the wanted layer is reported as nothing collected, whereas a missing
    // branch is named in its message.
    if (!mapLayer) {
        insertMissing(QStringLiteral("\n\nNo data collected...\n\n"));
        return;
    }
    insertLayerImage(mapLayer, tag, true);
    stepDone();
}
