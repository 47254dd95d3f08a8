#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "core/clock.h"
#include "fakeservertest.h"
#include "synctest.h"
#include "sync/requests/eventconnection.h"
#include "sync/requests/eventsubscription.h"
#include "sync/requests/serverhttpconnection.h"
#include "core/serversettings.h"
#include "testenvironment.h"

#include <memory>

namespace {
EventConnection *events()
{
    return EventConnection::instance();
}

const QByteArray friendInner =
    "<body><li class=\"pd-user-presence\"><span class=\"pd-user-nick\">carol</span></li></body>";

// A stand-in event port that answers with whatever the test scripts.
class RawEventPort : public QTcpServer
{
public:
    RawEventPort()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                sockets << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received += s->readAll();
                    if (!answered && received.contains('\n')) {
                        answered = true;
                        s->write(answer);
                        // Spaced so that each arrives on its own.
                        for (int i = 0; i < later.size(); ++i) {
                            QTimer::singleShot(30 * (i + 1), s, [s, piece = later.at(i)] { s->write(piece); });
                        }
                    }
                });
            }
        });
    }
    QByteArray answer;
    QByteArrayList later; // written after the answer, one at a time
    QByteArray received;
    bool answered = false;
    QList<QPointer<QTcpSocket>> sockets;
};
}

class TstEventConnection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectsAndAuthorises_data();
    void connectsAndAuthorises();
    void dispatch();
    void eventsWithTheAnswerArriveAtOnce();
    void answerLines_data();
    void answerLines();
    void refusedCredentials();
    void retryTiming();
    void retryDelayIsCapped();
    void unreadableStreamReconnects();
    void answerLineCap();
    void portOutOfRange();
    void settingsChangeLeavesOtherRequestsAlone();
    void sendEvent();
    void tlsCertificateMustBeAccepted();

private:
    void start(FakeServer::Transport transport = FakeServer::Plain);

    std::unique_ptr<FakeServer> m_server;
};

void TstEventConnection::init()
{
    Clock::reset();
}

void TstEventConnection::start(FakeServer::Transport transport)
{
    m_server = std::make_unique<FakeServer>(transport);
    QVERIFY(m_server->start());
    m_server->addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    SyncTest::useServer(*m_server);
}

void TstEventConnection::cleanup()
{
    // Incomplete settings: the connection comes down and stays down.
    ServerSettings::instance()->setSettings(QString(), QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(events()->state(), EventConnection::Disconnected);
    if (m_server)
        PLUMDECK_VERIFY_NO_VIOLATIONS(*m_server);
    m_server.reset();
    events()->setSslConfiguration(QSslConfiguration::defaultConfiguration());
    ServerHttpConnection::instance()->setSslConfiguration(QSslConfiguration::defaultConfiguration());
    Clock::reset();
}

void TstEventConnection::connectsAndAuthorises_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << false << "secret" << QByteArray("Authorization: Basic YWxpY2U6c2VjcmV0\n");
    QTest::newRow("tls") << true << "secret" << QByteArray("Authorization: Basic YWxpY2U6c2VjcmV0\n");
    QTest::newRow("utf-8 password") << false << "s\u00e9cret" << QByteArray("Authorization: Basic YWxpY2U6c8OpY3JldA==\n");
}

void TstEventConnection::connectsAndAuthorises()
{
    QFETCH(bool, tls);
    QFETCH(QString, password);
    QFETCH(QByteArray, line);
    if (tls) {
        events()->setSslConfiguration(SyncTest::trustingConfiguration());
        ServerHttpConnection::instance()->setSslConfiguration(SyncTest::trustingConfiguration());
    }
    m_server = std::make_unique<FakeServer>(tls ? FakeServer::Tls : FakeServer::Plain);
    QVERIFY(m_server->start());
    m_server->addUser(QStringLiteral("alice"), password);
    QSignalSpy connected(events(), &EventConnection::connected);
    QSignalSpy stateChanged(events(), &EventConnection::stateChanged);
    SyncTest::useServer(*m_server, QStringLiteral("alice"), password);
    QCOMPARE(events()->state(), EventConnection::Connecting);
    QVERIFY(connected.wait(5000));
    QCOMPARE(events()->state(), EventConnection::Connected);
    QVERIFY(events()->isConnected());
    QCOMPARE(events()->eventPort(), m_server->eventPort());
    QCOMPARE(m_server->authLines(), QList<QByteArray>({line}));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("alice")), 1);
    // The port came from an uncompressed GET of the root.
    const QList<FakeRequest> gets = m_server->requests("GET", QStringLiteral("^/$"));
    QCOMPARE(gets.size(), 1);
    QVERIFY(!gets.first().acceptZlib);
    QCOMPARE(events()->retryCount(), 0);
}

void TstEventConnection::dispatch()
{
    start();
    QSignalSpy connected(events(), &EventConnection::connected);
    QVERIFY(connected.wait(5000));
    EventSubscription friends(QStringLiteral("/users/alice/friends"));
    QVERIFY(friends.isConnected());
    QSignalSpy received(&friends, &EventSubscription::received);

    m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("keep-alive"),
                        QStringLiteral("/users/alice/friends"), QByteArray());
    m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("add"),
                        QStringLiteral("/users/alice/chats-current"), friendInner);
    QTest::ignoreMessage(QtWarningMsg, "received non-event fragment");
    m_server->sendEventRaw(QStringLiteral("alice"), "<notice resource=\"/users/alice/friends\"/>");
    QTest::ignoreMessage(QtWarningMsg, "event has no resource attribute");
    m_server->sendEventRaw(QStringLiteral("alice"), "<event type=\"add\"/>");
    m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("add"),
                        QStringLiteral("/users/alice/friends"), friendInner);
    m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("remove"),
                        QStringLiteral("/users/alice/friends"), friendInner);
    QTRY_COMPARE(received.count(), 2);
    QTest::qWait(50);
    QCOMPARE(received.count(), 2);
    const QDomElement first = received.at(0).at(0).value<QDomElement>();
    QCOMPARE(first.attribute("type"), QStringLiteral("add"));
    QCOMPARE(first.firstChildElement("body").firstChildElement("li").firstChildElement("span").text(),
             QStringLiteral("carol"));
    QCOMPARE(received.at(1).at(0).value<QDomElement>().attribute("type"), QStringLiteral("remove"));
    QCOMPARE(events()->state(), EventConnection::Connected);
}

void TstEventConnection::eventsWithTheAnswerArriveAtOnce()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->start());
    m_server->addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    // Written in the same packet as the "200" line, and nothing after it.
    m_server->setEventGreetingExtra("<event type=\"add\" resource=\"/users/alice/friends\">"
                                    + friendInner + "</event>");
    EventSubscription friends(QStringLiteral("/users/alice/friends"));
    QSignalSpy received(&friends, &EventSubscription::received);
    SyncTest::useServer(*m_server);
    QTRY_COMPARE(received.count(), 1);
}

void TstEventConnection::answerLines_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("hello"); // an unexpected line comes first
    const QByteArray event = "<s><event type=\"add\" resource=\"/r\"/>";
    QTest::newRow("lines of one packet") << QByteArrayList{"hello\n200 OK\n" + event} << true;
    QTest::newRow("status line in pieces") << QByteArrayList{"2", "00 O", "K\n", event} << false;
    QTest::newRow("lines split across pieces") << QByteArrayList{"hel", "lo\n2", "00 OK\n" + event} << true;
}

void TstEventConnection::answerLines()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, hello);
    start();
    RawEventPort port;
    QVERIFY(port.listen(QHostAddress::LocalHost));
    port.answer = pieces.takeFirst();
    port.later = pieces;
    m_server->setAnnouncedEventPort(QString::number(port.serverPort()));
    EventSubscription r(QStringLiteral("/r"));
    QSignalSpy received(&r, &EventSubscription::received);
    if (hello)
        QTest::ignoreMessage(QtWarningMsg, "unexpected auth response \"hello\"");
    ServerSettings::instance()->setSettings(QString(), QStringLiteral("alice"), QStringLiteral("secret"));
    SyncTest::useServer(*m_server);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(events()->state(), EventConnection::Connected);
    QCOMPARE(port.sockets.size(), 1);
    QCOMPARE(port.received, QByteArray("Authorization: Basic YWxpY2U6c2VjcmV0\n<pd-event-stream>\n"));
}

void TstEventConnection::refusedCredentials()
{
    Clock::setTimeScale(0.001);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->start());
    m_server->addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    SyncTest::useServer(*m_server, QStringLiteral("alice"), QStringLiteral("wrong"));
    QTRY_COMPARE(events()->state(), EventConnection::AuthFailed);
    // Ten retry periods pass without a new attempt.
    QTest::qWait(200);
    QCOMPARE(events()->state(), EventConnection::AuthFailed);
    QCOMPARE(m_server->eventConnectAttempts().size(), 1);
    QCOMPARE(events()->retryIntervalMs(), 0);

    events()->connectNow();
    QTRY_COMPARE(m_server->eventConnectAttempts().size(), 2);
    QTRY_COMPARE(events()->state(), EventConnection::AuthFailed);

    QSignalSpy connected(events(), &EventConnection::connected);
    ServerSettings::instance()->setCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(connected.wait(5000));
    QCOMPARE(m_server->eventConnectAttempts().size(), 3);
}

void TstEventConnection::retryTiming()
{
    // 10 s steps become 200 ms.
    Clock::setTimeScale(0.02);
    start();
    QSignalSpy connected(events(), &EventConnection::connected);
    QVERIFY(connected.wait(5000));
    m_server->setRefuseEventConnections(true);
    m_server->closeEventStreams();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests("GET", QStringLiteral("^/$")).size(), 4, 5000);
    const QList<FakeRequest> gets = m_server->requests("GET", QStringLiteral("^/$"));
    // Attempts after 10 s, 20 s and 30 s (scaled), each counted from the failure
    // before; coarse timers may fire up to 5% early.
    const qint64 first = gets.at(2).receivedMs - gets.at(1).receivedMs;
    const qint64 second = gets.at(3).receivedMs - gets.at(2).receivedMs;
    QVERIFY2(first >= 360 && second >= 540 && second > first + 100,
             qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
    QVERIFY(events()->retryCount() >= 3);

    // A socket that connects resets the count.
    m_server->setRefuseEventConnections(false);
    QVERIFY(connected.wait(5000));
    QCOMPARE(events()->retryCount(), 0);
}

void TstEventConnection::retryDelayIsCapped()
{
    // 10 s become 1 ms; the bound of 300 s becomes 30 ms.
    Clock::setTimeScale(0.0001);
    start();
    QVERIFY(QSignalSpy(events(), &EventConnection::connected).wait(5000));
    m_server->setRefuseEventConnections(true);
    m_server->closeEventStreams();
    QTRY_VERIFY_WITH_TIMEOUT(events()->retryCount() >= 33, 10000);
    QTRY_VERIFY(events()->retryIntervalMs() > 0);
    QCOMPARE(events()->retryIntervalMs(), Clock::interval(EventConnection::maxRetryMs));
}

void TstEventConnection::unreadableStreamReconnects()
{
    Clock::setTimeScale(0.001);
    start();
    QSignalSpy connected(events(), &EventConnection::connected);
    QSignalSpy disconnected(events(), &EventConnection::disconnected);
    QVERIFY(connected.wait(5000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EventConnection: \"event stream unreadable: "));
    m_server->sendMalformedEvent(QStringLiteral("alice"));
    // It does not stay "connected" with a dead parser: down, then up again.
    QVERIFY(disconnected.wait(5000));
    QVERIFY(connected.wait(5000));
    QCOMPARE(m_server->eventConnectAttempts().size(), 2);
}

void TstEventConnection::answerLineCap()
{
    Clock::setTimeScale(0.001);
    start();
    RawEventPort port;
    QVERIFY(port.listen(QHostAddress::LocalHost));
    port.answer = QByteArray(5000, 'x');
    m_server->setAnnouncedEventPort(QString::number(port.serverPort()));
    QTest::ignoreMessage(QtWarningMsg, "EventConnection: \"answer line longer than 4096 bytes\"");
    ServerSettings::instance()->setSettings(QString(), QStringLiteral("alice"), QStringLiteral("secret"));
    SyncTest::useServer(*m_server);
    // The first socket is dropped and a new attempt follows.
    QTRY_VERIFY(port.sockets.size() >= 2);
    QVERIFY(!port.sockets.first() || port.sockets.first()->state() != QAbstractSocket::ConnectedState);
    QVERIFY(events()->state() != EventConnection::Connected);
}

void TstEventConnection::portOutOfRange()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->start());
    m_server->addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    m_server->setAnnouncedEventPort(QStringLiteral("70000"));
    QTest::ignoreMessage(QtWarningMsg, "\"couldn't parse event port from 70000\"");
    QSignalSpy stateChanged(events(), &EventConnection::stateChanged);
    SyncTest::useServer(*m_server);
    QTRY_COMPARE(events()->retryCount(), 1);
    QCOMPARE(events()->state(), EventConnection::Disconnected);
    QCOMPARE(m_server->eventConnectAttempts().size(), 0);
}

void TstEventConnection::settingsChangeLeavesOtherRequestsAlone()
{
    start();
    QSignalSpy connected(events(), &EventConnection::connected);
    QVERIFY(connected.wait(5000));
    m_server->delay(QStringLiteral("^/$"), 300, true);
    events()->connectNow(); // nothing: already connected
    ServerSettings::instance()->setSettings(QString(), QStringLiteral("alice"), QStringLiteral("secret"));
    SyncTest::useServer(*m_server);
    QCOMPARE(events()->state(), EventConnection::Connecting);
    // Queued behind the delayed port request, then the settings change again.
    Request other(QStringLiteral("GET"), QStringLiteral("/users/alice"));
    QSignalSpy otherDone(&other, &Request::finished);
    ServerHttpConnection::instance()->addRequest(&other);
    m_server->addUser(QStringLiteral("bob"), QStringLiteral("other"));
    ServerSettings::instance()->setCredentials(QStringLiteral("bob"), QStringLiteral("other"));
    QVERIFY(otherDone.wait(5000));
    QVERIFY2(!other.hasError(), qPrintable(other.errorString()));
    QVERIFY(connected.wait(5000));
}

void TstEventConnection::sendEvent()
{
    start();
    QTest::ignoreMessage(QtWarningMsg, "EventConnection::sendEvent - not connected");
    events()->sendEvent("<event type=\"add\" resource=\"/users/alice/idleness\"/>\n");
    QSignalSpy connected(events(), &EventConnection::connected);
    QVERIFY(connected.wait(5000));
    QSignalSpy fromClient(m_server.get(), &FakeServer::eventReceived);
    events()->sendEvent("<event resource=\"/users/alice/idleness\" type=\"add\">"
                        "<span class=\"pd-idleness\">active</span></event>\n");
    QTRY_COMPARE(fromClient.count(), 1);
    const FakeEventRecord record = fromClient.first().first().value<FakeEventRecord>();
    QCOMPARE(record.direction, FakeEventRecord::FromClient);
    QCOMPARE(record.resource, QStringLiteral("/users/alice/idleness"));
    QCOMPARE(record.text, QStringLiteral("active"));
}

void TstEventConnection::tlsCertificateMustBeAccepted()
{
    Clock::setTimeScale(0.001);
    start(FakeServer::Tls);
    // The event socket has no handler: an unaccepted certificate keeps it down.
    QTRY_VERIFY(events()->retryCount() >= 2);
    QCOMPARE(m_server->eventConnectAttempts().size(), 0);
    QVERIFY(events()->state() != EventConnection::Connected);

    // Once the user accepted this certificate for a request, the socket follows.
    SyncTest::ScriptedHandler handler(true);
    Request request(QStringLiteral("HEAD"), QStringLiteral("/"));
    request.setSslErrorHandler(&handler);
    QVERIFY(SyncTest::run(&request));
    QVERIFY(!request.hasError());
    QTRY_COMPARE_WITH_TIMEOUT(events()->state(), EventConnection::Connected, 5000);
}

PLUMDECK_TEST_MAIN(TstEventConnection)
#include "tst_eventconnection.moc"
