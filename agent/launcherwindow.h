#pragma once

#include "networkaddresses.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace svagent {

class Runner;

// The launcher's only window: the machine's host name and addresses, the agent's
// settings, its state, and Start, Stop and Exit. An agent that ends without being
// asked to is started again until ten starts in a row have been counted.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // The runner is not owned. The adapters are read now and every 10 s.
    explicit MainWindow(Runner *runner, QWidget *parent = nullptr, AdapterSource adapters = systemAdapters);

private slots:
    void about();
    void start();
    void stop();
    void exit();
    void updateNetworkFields();
    void onStartRepoServerCheckBoxToggled(bool checked);
    void onHotSpotModeCheckBoxToggled(bool checked);
    void agentStarted();
    void agentStopped();
    void agentError(QString text);
    void agentFinished();

private:
    QWidget *buildConfiguration();
    QWidget *buildStatus();
    void startAgent(const QString &statusText);
    void setInputsEnabled(bool enabled);
    void setStatus(const QString &icon, const QString &text);
    void setStatusText(const QString &text);

    Runner *m_runner;
    AdapterSource m_adapters;
    QTimer m_networkTimer;
    QLabel *m_hostName;
    QLabel *m_addresses;
    QLineEdit *m_description;
    QLineEdit *m_port;
    QLineEdit *m_serverAddress;
    QLineEdit *m_serverPort;
    QCheckBox *m_hotSpotMode;
    QGroupBox *m_serverGroup;
    QCheckBox *m_startRepoServer;
    QLabel *m_statusIcon;
    QLabel *m_statusText;
    QPushButton *m_startButton;
    QPushButton *m_stopButton;
    int m_restartCount = 0;
};

} // namespace svagent
