/*
 * Runs a Repository against a scripted local server on the real clock, first waiting for the
 * listing to arrive, then measuring how long the second registration request takes to follow it.
 */
#include "ambcontrolwords.h"
#include "repository.h"
#include "support/reposscript.h"

#include <QSignalSpy>
#include <QtTest>

// The registration's renewal at its real length: 45 s after the listing that
// followed the first answer.
class TestRepositoryRenewal : public QObject
{
    Q_OBJECT

private slots:
    void renewsEvery45Seconds()
    {
        ScriptedReposServer server;
        server.endpoints = {ReposAnswer::Endpoint{"agent-1", 1, 1, {}, EndptAddrPort(QHostAddress::LocalHost, 30001)}};
        Repository repo;
        QCOMPARE(repo.keepAliveInterval(), 45000);
        QCOMPARE(repo.requestTimeout(), 6000);
        QSignalSpy updated(&repo, &Repository::updated);
        repo.attach(QString::number(server.port()), QStringLiteral("127.0.0.1"));
        QVERIFY(updated.wait(5000));
        const qint64 listedAt = server.received().last().atMs;

        // The expected count of 2 includes the registration that attach() caused, and 47000 ms
        // leaves two seconds beyond the interval.
        QVERIFY(server.waitFor(AmbControl::CTL_REPOS_REG_REQ, 2, 47000));
        const qint64 renewedAt = server.received().last().atMs;
        QVERIFY2(renewedAt - listedAt >= 44900 && renewedAt - listedAt <= 46000,
                 qPrintable(QString::number(renewedAt - listedAt)));
        // Renewing registers again but must not have fetched the list a second time.
        QCOMPARE(server.count(AmbControl::CTL_REPOS_LIST_REQ), 1);
    }
};

QTEST_GUILESS_MAIN(TestRepositoryRenewal)
#include "tst_repositoryrenewal.moc"
