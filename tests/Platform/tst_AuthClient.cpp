/*
 * Tests AuthClient against a local backend process started once for the whole run, and in some
 * cases against a FakeHttpClient whose handler makes up the replies. Before each test, init resets
 * the backend and builds a fresh AuthClientFixture; its makeClient, secret store, defaults and
 * clock then drive sign-in, restore at start, token renewal and sign-out. runTask waits for a
 * task's result, and tokenRequests reads the backend's counter for the token path so renewals can
 * be counted. The checks cover the order of listener calls, what reaches the secret store and the
 * settings file, and which error codes and messages reach the user or the renewalFailed signal.
 */
#include "AuthClientFixture.h"
#include "FakeHttpClient.h"
#include "LocalBackendProcess.h"
#include "Platform/AuthClient.h"
#include "Platform/AuthClientError.h"
#include "Platform/SecretInUse.h"
#include "TaskResult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Registers std::optional<AuthUser> with Qt's metatype system so values of that type can be held
// in a QVariant.
Q_DECLARE_METATYPE(std::optional<Quillmarten::AuthUser>)

namespace {

// These credentials match the first account seeded in initTestCase, so a sign-in with them
// succeeds against the real backend.
const QString janeEmail = QStringLiteral("jane@example.com");
const QString janePassword = QStringLiteral("secret");
// The user a successful sign-in with the first account is expected to report; its uid is the one
// seeded for that account.
const AuthUser jane{QStringLiteral("u1"), janeEmail};

// Every call of a sign-in state listener, in order.
class ListenerLog : public QObject
{
public:
    // Tests compare the whole list, which checks both the values reported and that no extra call
    // arrived.
    QList<std::optional<AuthUser>> calls;

    void listen(AuthClient &client)
    {
        // Each call appends its argument, so the list records the order of sign-in state changes
        // and how many times the listener ran.
        client.addStateListener(this, [this](const std::optional<AuthUser> &user) { calls.append(user); });
    }
};

// Builds the compact JSON that restore tests place in the secret store: the uid, email and
// refreshToken fields that a usable stored session holds.
QByteArray storedSession(const QString &uid, const QString &email, const QString &refreshToken)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("uid"), uid},
                                     {QStringLiteral("email"), email},
                                     {QStringLiteral("refreshToken"), refreshToken}})
        .toJson(QJsonDocument::Compact);
}

// The fake secret store is keyed by QString, so the client's key is converted once here for
// lookups and inserts.
QString secretKey()
{
    return AuthClient::sessionSecretKey.toString();
}

// A missing flag counts as false, so a fresh settings file reads as not remembered.
bool remembered(const UserDefaults &defaults)
{
    return defaults.boolValue(AuthClient::rememberedSessionKey.toString()).value_or(false);
}

} // namespace

// One test function per behaviour, with QTest data functions supplying rows for the parameterised
// cases.
class AuthClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // Rebuilt in init and dropped in cleanup, so each test gets its own secret store, defaults,
    // clock and HTTP client, while the backend is shared.
    std::unique_ptr<AuthClientFixture> m_fixture;

    // Counts the backend's requests whose path starts with the token endpoint. Tests read it
    // before and after an action and compare the difference, so the absolute count never matters.
    int tokenRequests() const
    {
        const auto reply = m_backend->get(QStringLiteral("/_test/stats?prefix=/v1/token"));
        return reply.json()[QStringLiteral("requests")].toInt();
    }

    // Whether the backend takes `token` for a read that needs a signed-in user.
    bool backendAccepts(const QString &token) const
    {
        // Only a 200 reply counts as accepted; any refusal or other status returns false.
        return m_backend->get(QStringLiteral("/users.json?auth=") + token).status == 200;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Two accounts are seeded. The second one is used only by the test where the keychain is
        // unavailable.
        const QJsonObject seed{
            {QStringLiteral("accounts"),
             QJsonArray{LocalBackendProcess::account(jane.uid, janeEmail, janePassword),
                        LocalBackendProcess::account(QStringLiteral("u2"), QStringLiteral("joe@example.com"),
                                                     QStringLiteral("hunter2"))}}};
        // Started once for the whole run, because every test shares this process.
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        // Stops the run at the start with the backend's own error text if the process didn't come
        // up.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void init()
    {
        // Resets the shared backend before every test, so failures injected through /_test/fail by
        // one test are not relied on in the next.
        m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/reset"));
        m_fixture = std::make_unique<AuthClientFixture>(*m_backend);
    }

    // Destroys the fixture, and the clients and fakes it owns, before the next init builds new
    // ones.
    void cleanup() { m_fixture.reset(); }

    void signInReportsTheUserAndRemembersIt()
    {
        const auto client = m_fixture->makeClient();
        ListenerLog log;
        log.listen(*client);
        // With nothing stored, the first listener call reports no user; QTRY is needed because it
        // arrives asynchronously.
        QTRY_COMPARE(log.calls, QList<std::optional<AuthUser>>{std::nullopt});

        const auto result = runTask(client->signIn(janeEmail, janePassword));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(*result.value, jane);
        QCOMPARE(client->currentUser(), jane);
        // Exactly two calls: the initial empty state, then the signed-in user. The sign-in itself
        // adds just one.
        QCOMPARE(log.calls, (QList<std::optional<AuthUser>>{std::nullopt, jane}));

        // The outer optional is the task's success value and the inner one is the token, which is
        // empty when nobody is signed in.
        const auto token = runTask(client->idToken()).value.value();
        QVERIFY(token && backendAccepts(*token));

        // Storing the session is asynchronous, so the flag is polled until it appears.
        QTRY_VERIFY(remembered(*m_fixture->defaults));
        const QJsonObject stored =
            QJsonDocument::fromJson(m_fixture->secrets->secrets.value(secretKey())).object();
        QCOMPARE(stored.value(QStringLiteral("uid")).toString(), jane.uid);
        QVERIFY(!stored.value(QStringLiteral("refreshToken")).toString().isEmpty());
    }

    void tokensNeverReachTheSettingsFile()
    {
        const auto client = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        QTRY_VERIFY(remembered(*m_fixture->defaults));
        const QString refreshToken = QJsonDocument::fromJson(m_fixture->secrets->secrets.value(secretKey()))
                                         .object()
                                         .value(QStringLiteral("refreshToken"))
                                         .toString();
        // value_or gives an empty string, so a missing token fails the check below instead of
        // throwing.
        const QString idToken = runTask(client->idToken()).value.value().value_or(QString());
        QVERIFY(!refreshToken.isEmpty() && !idToken.isEmpty());

        // Flushing writes every pending setting to disk, so the raw file read next holds all of
        // them.
        m_fixture->defaults->flush();
        QFile settings(m_fixture->defaults->fileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray contents = settings.readAll();
        // The raw bytes are searched for each secret, so neither tokens nor the password reach the
        // settings file in any key or value.
        QVERIFY(!contents.contains(refreshToken.toUtf8()));
        QVERIFY(!contents.contains(idToken.toUtf8()));
        QVERIFY(!contents.contains(janePassword.toUtf8()));
    }

    void refusedSignIns_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("wrongApiKey");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        // A wrong password and an unknown address get the same code and message, so the reply
        // doesn't show which of the two was wrong.
        const QString incorrect = QStringLiteral("The e-mail address or password is incorrect.");
        QTest::newRow("wrong password")
            << janeEmail << "nope" << false << "auth.invalidCredentials" << incorrect;
        QTest::newRow("unknown e-mail")
            << "nobody@example.com" << janePassword << false << "auth.invalidCredentials" << incorrect;
        QTest::newRow("no e-mail") << "" << janePassword << false << "auth.invalidEmail"
                                   << "The e-mail address is not valid.";
        QTest::newRow("no password") << janeEmail << "" << false << "auth.missingPassword"
                                     << "Enter your password.";
        // With a wrong API key, the backend's own refusal text is passed through under
        // auth.refused.
        QTest::newRow("the service's own reason") << janeEmail << janePassword << true << "auth.refused"
                                                  << "API key not valid. Please pass a valid API key.";
    }

    void refusedSignIns()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, wrongApiKey);
        QFETCH(QString, code);
        QFETCH(QString, message);

        // Changed before makeClient, so the client built next sends the wrong key.
        if (wrongApiKey)
            m_fixture->endpoints.apiKey = QStringLiteral("not-the-key");
        const auto client = m_fixture->makeClient();
        ListenerLog log;
        log.listen(*client);
        // Waits for the initial empty-state call, so any later call would show as the list growing
        // past one.
        QTRY_COMPARE(log.calls.size(), 1);

        const auto result = runTask(client->signIn(email, password));
        QVERIFY(result.errorAs<AuthClientError>());
        QCOMPARE(result.errorCode(), code);
        QCOMPARE(result.errorMessage(), message);
        QCOMPARE(client->currentUser(), std::nullopt);
        // Still one call: a refused sign-in never notifies listeners.
        QCOMPARE(log.calls.size(), 1);
        // A refused sign-in stores nothing in the secret store.
        QVERIFY(m_fixture->secrets->secrets.isEmpty());
    }

    void repliesAreBounded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("errorCode"); // empty: signed in

        // A reply of exactly maxReplyBytes is still accepted; one byte more yields
        // network.tooLarge.
        QTest::newRow("a reply at the size limit") << AuthClient::maxReplyBytes << QString();
        QTest::newRow("a reply over the size limit")
            << AuthClient::maxReplyBytes + 1 << QStringLiteral("network.tooLarge");
    }

    void repliesAreBounded()
    {
        QFETCH(qint64, size);
        QFETCH(QString, errorCode);

        QByteArray reply =
            QJsonDocument(QJsonObject{{QStringLiteral("localId"), jane.uid},
                                      {QStringLiteral("email"), janeEmail},
                                      {QStringLiteral("idToken"), QStringLiteral("id")},
                                      {QStringLiteral("refreshToken"), QStringLiteral("refresh")},
                                      {QStringLiteral("expiresIn"), QStringLiteral("3600")}})
                .toJson(QJsonDocument::Compact);
        // Pads the compact JSON with spaces up to exactly `size` bytes. Trailing whitespace keeps
        // it valid JSON, so the two rows differ only in length.
        reply.append(QByteArray(size - reply.size(), ' '));
        const auto http = std::make_shared<FakeHttpClient>();
        // Every request gets the same 200 reply with a complete sign-in body.
        http->handler = [reply](const HttpRequest &) { return HttpResponse{200, {}, reply}; };
        // Replaces the fixture's HTTP client before makeClient, so the new client talks only to
        // the fake.
        m_fixture->http = http;
        const auto client = m_fixture->makeClient();

        const auto result = runTask(client->signIn(janeEmail, janePassword));
        QCOMPARE(result.errorCode(), errorCode);
        QCOMPARE(client->currentUser(), errorCode.isEmpty() ? std::optional<AuthUser>(jane) : std::nullopt);
        // However steadily a reply trickles in, the sign-in ends at its deadline.
        QCOMPARE(http->requests.constFirst().deadline,
                 std::optional<std::chrono::milliseconds>(AuthClient::requestDeadline));
    }

    void unreachableServiceIsANetworkError()
    {
        // A port nobody listens on any more.
        quint16 port = 0;
        {
            // Starting and then destroying a backend leaves a port that was just in use and is now
            // closed. The inner scope ends the process before the client connects.
            LocalBackendProcess gone;
            QVERIFY(gone.isRunning());
            port = gone.port();
        }
        const QUrl closed(QStringLiteral("http://127.0.0.1:%1/v1/accounts:signInWithPassword").arg(port));
        m_fixture->endpoints.signInURL = closed;
        const auto client = m_fixture->makeClient();

        const auto result = runTask(client->signIn(janeEmail, janePassword));
        // An unreachable service surfaces as a NetworkError rather than an AuthClientError.
        QVERIFY(result.errorAs<NetworkError>());
        QCOMPARE(result.errorMessage(), QStringLiteral("Couldn't reach the server. Check your connection."));
        QCOMPARE(client->currentUser(), std::nullopt);
    }

    void restoreAtStart_data()
    {
        // Each row sets the remembered flag, keychain availability and stored entry, then gives
        // the expected restore outcome and the flag afterwards.
        QTest::addColumn<bool>("flagSet");
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<bool>("storedIsUsable");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("flagAfterwards");

        QTest::newRow("remembered sign-in") << true << true << true << true << true;
        // An entry without the flag is ignored, so a stored session is never restored unless the
        // flag says it should be.
        QTest::newRow("a leftover after a sign-out whose removal failed")
            << false << true << true << false << false;
        // The keychain being unavailable is treated as temporary: nothing is restored, but the
        // flag stays so a later start can try again.
        QTest::newRow("keychain unavailable this time") << true << false << true << false << true;
        // An entry that can't be used clears the flag, so later starts don't keep trying it.
        QTest::newRow("unusable entry is given up") << true << true << false << false << false;
    }

    void restoreAtStart()
    {
        QFETCH(bool, flagSet);
        QFETCH(bool, storeAvailable);
        QFETCH(bool, storedIsUsable);
        QFETCH(bool, restored);
        QFETCH(bool, flagAfterwards);

        // The unusable entry holds only a uid, without email or refresh token.
        m_fixture->secrets->secrets.insert(
            secretKey(), storedIsUsable ? storedSession(jane.uid, janeEmail, QStringLiteral("r"))
                                        : QByteArray("{\"uid\": \"u1\"}"));
        m_fixture->secrets->available = storeAvailable;
        if (flagSet)
            m_fixture->defaults->setValue(AuthClient::rememberedSessionKey.toString(), true);

        const auto client = m_fixture->makeClient();
        ListenerLog log;
        log.listen(*client);
        // Exactly one listener call in every row, whatever the outcome of the restore.
        QTRY_COMPARE(log.calls.size(), 1);
        QCOMPARE(log.calls.first(), restored ? std::optional<AuthUser>(jane) : std::nullopt);
        QCOMPARE(client->currentUser(), log.calls.first());
        QCOMPARE(remembered(*m_fixture->defaults), flagAfterwards);
        // Without the flag the keychain is not even asked.
        QCOMPARE(m_fixture->secrets->readCount, flagSet ? 1 : 0);
    }

    void listenerRegisteredDuringRestoreHearsItOnce()
    {
        m_fixture->secrets->secrets.insert(secretKey(),
                                           storedSession(jane.uid, janeEmail, QStringLiteral("r")));
        m_fixture->defaults->setValue(AuthClient::rememberedSessionKey.toString(), true);
        // With hold set, the fake store keeps its answer back until release, so the restore stays
        // pending.
        m_fixture->secrets->hold = true;

        const auto client = m_fixture->makeClient();
        // While the stored session is still being read, the client reports its state as not yet
        // known.
        QVERIFY(!client->isStateKnown());
        ListenerLog log;
        log.listen(*client);
        QTest::qWait(20);
        // Nothing is reported while the restore is pending: a listener added now gets no interim
        // empty state.
        QCOMPARE(log.calls.size(), 0);

        m_fixture->secrets->release();
        // After release, the restored user is delivered exactly once; the second wait catches any
        // duplicate call.
        QTRY_COMPARE(log.calls, QList<std::optional<AuthUser>>{jane});
        QTest::qWait(20);
        QCOMPARE(log.calls.size(), 1);
    }

    void restoredSignInRenewsItsToken()
    {
        {
            // The first client lives in its own scope and is destroyed before the second is built,
            // so the second restores from the store as a fresh start would.
            const auto first = m_fixture->makeClient();
            QVERIFY(AuthClientFixture::signIn(*first, janeEmail, janePassword));
            QTRY_VERIFY(remembered(*m_fixture->defaults));
        }
        const auto client = m_fixture->makeClient();
        QTRY_COMPARE(client->currentUser(), jane);
        // Read after the restore finished, so only token requests made by the idToken call below
        // are counted.
        const int before = tokenRequests();
        const auto token = runTask(client->idToken());
        QVERIFY2(token.succeeded(), qPrintable(token.errorMessage()));
        QVERIFY(token.value->has_value() && backendAccepts(**token.value));
        // Exactly one token request: the restored session gets its ID token through one renewal.
        QCOMPARE(tokenRequests(), before + 1);
    }

    // A refusal that quotes the request (its address with the API key, its body with the refresh
    // token) and the account's address is reported without any of them, as the log takes it.
    void renewalRefusalIsReportedWithoutSecrets()
    {
        // A distinctive token, so it can be searched for in the reported reason.
        const QString refreshToken = QStringLiteral("refresh-token-4711");
        m_fixture->secrets->secrets.insert(secretKey(), storedSession(jane.uid, janeEmail, refreshToken));
        m_fixture->defaults->setValue(AuthClient::rememberedSessionKey.toString(), true);
        auto http = std::make_shared<FakeHttpClient>();
        // Answers every request with a 400 whose message quotes the request URL, the request body
        // and the account's address.
        http->handler = [](const HttpRequest &request) {
            const QString echo = QStringLiteral("TOKEN_UNKNOWN : %1 %2 unknown for %3")
                                     .arg(request.url.toString(), QString::fromUtf8(request.body), janeEmail);
            const QJsonObject error{{QStringLiteral("message"), echo}};
            return HttpResponse{
                400, {}, QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson()};
        };
        m_fixture->http = http;
        const auto client = m_fixture->makeClient();
        QTRY_COMPARE(client->currentUser(), jane);
        // Spies on renewalFailed to capture the reason text the client reports for this failure.
        QSignalSpy reports(client.get(), &AuthClient::renewalFailed);

        QCOMPARE(runTask(client->idToken()).errorCode(), QStringLiteral("auth.renewalFailed"));
        QCOMPARE(reports.size(), 1);
        // The reason is the first argument of the first emission.
        const QString reason = reports.constFirst().constFirst().toString();
        // The reason joins the error code, the user-facing message and the service's words up to
        // where the quoted URL begins.
        QVERIFY2(reason.startsWith(
                     QStringLiteral("auth.renewalFailed: Couldn't renew your sign-in. TOKEN_UNKNOWN : http")),
                 qPrintable(reason));
        // The parameter names key= and refresh_token= are checked too, so even a partly cut secret
        // fails the test.
        for (const QString &secret : {refreshToken, janeEmail, m_fixture->endpoints.apiKey,
                                      QStringLiteral("key="), QStringLiteral("refresh_token=")})
            QVERIFY2(!reason.contains(secret), qPrintable(reason));
    }

    void signInRefusalQuotingTheRequestShowsNoSecret()
    {
        // The refusal's own words reach the sign-in sheet; a server that quotes the request back
        // must not put the password, the address or the API key on the screen.
        auto http = std::make_shared<FakeHttpClient>();
        // Same kind of echo as in the renewal test, but for a sign-in, whose refusal text is shown
        // to the user.
        http->handler = [](const HttpRequest &request) {
            const QString echo = QStringLiteral("ODD_REFUSAL : %1 %2")
                                     .arg(request.url.toString(), QString::fromUtf8(request.body));
            const QJsonObject error{{QStringLiteral("message"), echo}};
            return HttpResponse{
                400, {}, QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson()};
        };
        m_fixture->http = http;
        const auto client = m_fixture->makeClient();

        // A distinctive password, so it can be searched for in the shown message.
        const auto result = runTask(client->signIn(janeEmail, QStringLiteral("sesame")));
        QCOMPARE(result.errorCode(), QStringLiteral("auth.refused"));
        const QString shown = result.errorMessage();
        QVERIFY2(shown.startsWith(QStringLiteral("ODD_REFUSAL : http")), qPrintable(shown));
        for (const QString &secret : {QStringLiteral("sesame"), janeEmail, m_fixture->endpoints.apiKey})
            QVERIFY2(!shown.contains(secret), qPrintable(shown));
    }

    // What the sheet shows of a refusal: the address and the password cut however the service
    // writes them, and what the user is asked to quote kept whole, also with a one-letter password.
    void signInRefusalShowsWhatTheUserNeeds_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("shown");

        // Form-encoded echo: the address with its escaped at-sign and the password with + and
        // percent escapes are each replaced by an ellipsis.
        QTest::newRow("the body echoed form-encoded")
            << QStringLiteral("Tr0ub4dor &3 p\u00e4ssw\u00f6rd/x")
            << QStringLiteral("ODD_REFUSAL : got jane%40example.com Tr0ub4dor+%263+p%C3%A4ssw%C3%B6rd%2Fx")
            << QStringLiteral("ODD_REFUSAL : got \u2026 \u2026");
        // Only the standalone letter is cut. The support address and case reference stay whole
        // even though the address contains that letter.
        QTest::newRow("a one-letter password, and where to write")
            << QStringLiteral("x")
            << QStringLiteral("ACCOUNT_REVIEW : Write to support@quillmarten.example quoting case "
                              "CASE-2026-12-16-000123-QUILLMARTEN-EU-WEST. You sent x for jane@example.com")
            << QStringLiteral("ACCOUNT_REVIEW : Write to support@quillmarten.example quoting case "
                              "CASE-2026-12-16-000123-QUILLMARTEN-EU-WEST. You sent \u2026 for \u2026");

        // Spellings no cut knows withhold the service's words whole.
        const QString password = QStringLiteral("Tr0ub4dor &3 p\u00e4ssw\u00f6rd/x");
        QTest::newRow("the password as references")
            << password << QStringLiteral("ODD_REFUSAL : got Tr0ub4dor &amp;3 p&#228;ssw&#xf6;rd/x")
            << withheldServerWords();
        // The refusal carries the Base64 of the password's UTF-8 bytes, which no cut recognises.
        QTest::newRow("the password in Base64")
            << password << u"ODD_REFUSAL : got "_s + QString::fromLatin1(password.toUtf8().toBase64())
            << withheldServerWords();
        // Here the umlauts are written as a base letter plus a combining diaeresis instead of the
        // precomposed characters in the password.
        QTest::newRow("the password decomposed")
            << password << QStringLiteral("ODD_REFUSAL : got Tr0ub4dor &3 pa\u0308sswo\u0308rd/x")
            << withheldServerWords();
        // Character references hide parts of the address, so its plain form does not appear in the
        // text.
        QTest::newRow("the address as references")
            << password << QStringLiteral("ODD_REFUSAL : no &#106;ane&#64;example.com")
            << withheldServerWords();
    }

    void signInRefusalShowsWhatTheUserNeeds()
    {
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QFETCH(QString, shown);

        auto http = std::make_shared<FakeHttpClient>();
        // Every request gets a 400 whose error message is this row's refusal text.
        http->handler = [refusal](const HttpRequest &) {
            const QJsonObject error{{QStringLiteral("message"), refusal}};
            return HttpResponse{
                400, {}, QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson()};
        };
        m_fixture->http = http;
        const auto client = m_fixture->makeClient();

        const auto result = runTask(client->signIn(janeEmail, password));
        QCOMPARE(result.errorCode(), QStringLiteral("auth.refused"));
        QCOMPARE(result.errorMessage(), shown);
        // The error keeps the HTTP status of the refusal as well as its text.
        QCOMPARE(result.errorAs<AuthClientError>()->httpStatus(), 400);
    }

    void revokedRememberedSignInSignsOut()
    {
        // The backend never issued this refresh token, so renewing with it is refused.
        m_fixture->secrets->secrets.insert(secretKey(),
                                           storedSession(jane.uid, janeEmail, QStringLiteral("revoked")));
        m_fixture->defaults->setValue(AuthClient::rememberedSessionKey.toString(), true);
        const auto client = m_fixture->makeClient();
        ListenerLog log;
        log.listen(*client);
        // The restore reports the stored user from the store alone, before any renewal is tried.
        QTRY_COMPARE(log.calls, QList<std::optional<AuthUser>>{jane});

        const auto token = runTask(client->idToken());
        // A refused renewal means the session is over: the client signs out instead of reporting a
        // renewal failure.
        QCOMPARE(token.errorCode(), QStringLiteral("auth.sessionExpired"));
        QCOMPARE(token.errorMessage(), QStringLiteral("Your sign-in has expired. Please sign in again."));
        QCOMPARE(client->currentUser(), std::nullopt);
        // The sign-out is announced to listeners as a second call with no user.
        QCOMPARE(log.calls, (QList<std::optional<AuthUser>>{jane, std::nullopt}));
        QVERIFY(!remembered(*m_fixture->defaults));
        // Removing the stored entry is asynchronous, so it is polled.
        QTRY_VERIFY(m_fixture->secrets->secrets.isEmpty());
    }

    void tokenIsRenewedBeforeItExpires_data()
    {
        QTest::addColumn<int>("elapsedSeconds");
        QTest::addColumn<bool>("renewed");

        // The backend's tokens last 3600 seconds; they are renewed in their last five minutes.
        QTest::newRow("fresh") << 0 << false;
        // 3600 minus the five-minute margin puts the boundary at 3300 seconds: 3299 is just
        // outside it, 3301 just inside.
        QTest::newRow("just before the margin") << 3299 << false;
        QTest::newRow("inside the margin") << 3301 << true;
        // Far past expiry, so a renewal is needed.
        QTest::newRow("long expired") << 90000 << true;
    }

    void tokenIsRenewedBeforeItExpires()
    {
        QFETCH(int, elapsedSeconds);
        QFETCH(bool, renewed);

        const auto client = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        // Taken right after sign-in, so it is the token the sign-in itself returned.
        const QString first = runTask(client->idToken()).value.value().value();
        const int before = tokenRequests();

        // Advances the fixture's fake clock, so no real time passes.
        m_fixture->clock->advance(std::chrono::seconds(elapsedSeconds));
        const QString second = runTask(client->idToken()).value.value().value();
        QCOMPARE(tokenRequests(), before + (renewed ? 1 : 0));
        // A renewal yields a different token; without one the same token comes back.
        QCOMPARE(second != first, renewed);
        QVERIFY(backendAccepts(second));
    }

    void renewalWithoutNetworkKeepsTheSignIn()
    {
        const auto client = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        // From here on, the backend answers the token path with a 503 and a plain-text body.
        m_backend->send(
            QByteArrayLiteral("POST"), QStringLiteral("/_test/fail"),
            R"({"path": "/v1/token", "status": 503, "body": "down", "contentType": "text/plain"})");

        // Passing true makes a token request even though the token was just issued, which the 503
        // in the message confirms.
        const auto token = runTask(client->idToken(true));
        QCOMPARE(token.errorCode(), QStringLiteral("auth.renewalFailed"));
        QCOMPARE(token.errorMessage(),
                 QStringLiteral(
                     "Couldn't renew your sign-in. The server couldn't complete the request (HTTP 503)."));
        // A 503 is not a revocation, so the user stays signed in.
        QCOMPARE(client->currentUser(), jane);
    }

    // Requests that find the token expired at the same moment wait for one renewal, and share
    // its token or its failure.
    void renewalsDueTogetherAreJoined_data()
    {
        QTest::addColumn<int>("tokenStatus"); // 0: the service renews the token
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("errorMessage");

        QTest::newRow("renewed") << 0 << QString() << QString();
        // The message ends with the backend's default text for an injected failure, since this row
        // sets only the status.
        QTest::newRow("renewal answered 500") << 500 << "auth.renewalFailed"
                                              << "Couldn't renew your sign-in. Failure requested by a test";
    }

    void renewalsDueTogetherAreJoined()
    {
        QFETCH(int, tokenStatus);
        QFETCH(QString, errorCode);
        QFETCH(QString, errorMessage);

        const auto client = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        // Two hours is past the 3600-second lifetime, so both requests below find the token
        // expired.
        m_fixture->clock->advance(std::chrono::hours(2));
        if (tokenStatus != 0)
            m_backend->send(
                QByteArrayLiteral("POST"), QStringLiteral("/_test/fail"),
                QStringLiteral(R"({"path": "/v1/token", "status": %1})").arg(tokenStatus).toUtf8());
        const int before = tokenRequests();
        QSignalSpy reports(client.get(), &AuthClient::renewalFailed);

        // Both tasks are created before either is run, so the second asks while the first's
        // renewal is still pending.
        auto first = client->idToken();
        auto second = client->idToken();
        const auto firstResult = runTask(std::move(first));
        const auto secondResult = runTask(std::move(second));
        // One token request served both callers.
        QCOMPARE(tokenRequests(), before + 1);
        // A shared failure is reported once, not once per waiting request.
        QCOMPARE(reports.size(), errorCode.isEmpty() ? 0 : 1);
        for (const auto &result : {firstResult, secondResult}) {
            QCOMPARE(result.errorCode(), errorCode);
            QCOMPARE(result.errorMessage(), errorMessage);
        }
        if (errorCode.isEmpty()) {
            QCOMPARE(*firstResult.value, *secondResult.value);
            QVERIFY(backendAccepts(firstResult.value->value()));
        }
        // A failed renewal keeps the sign-in, and the next request tries again.
        QCOMPARE(client->currentUser(), jane);
        // Status 0 lifts the injected failure, as the successful request after it shows.
        m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/fail"),
                        R"({"path": "/v1/token", "status": 0})");
        const auto later = runTask(client->idToken());
        QVERIFY2(later.succeeded(), qPrintable(later.errorMessage()));
        // After a successful renewal the token is fresh, so no new request is made; after a failed
        // one, this call makes the second request.
        QCOMPARE(tokenRequests(), before + (errorCode.isEmpty() ? 1 : 2));
    }

    // Every request while offline would report one.
    void renewalWithoutAConnectionIsNotReported()
    {
        quint16 port = 0;
        {
            LocalBackendProcess gone;
            QVERIFY(gone.isRunning());
            port = gone.port();
        }
        m_fixture->endpoints.tokenURL = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/token").arg(port));
        const auto client = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        QSignalSpy reports(client.get(), &AuthClient::renewalFailed);

        const auto token = runTask(client->idToken(true));
        QCOMPARE(token.errorCode(), QStringLiteral("auth.renewalFailed"));
        QCOMPARE(
            token.errorMessage(),
            QStringLiteral("Couldn't renew your sign-in. Couldn't reach the server. Check your connection."));
        // No renewalFailed is emitted for an unreachable service, but the error itself is still
        // marked as logged.
        QVERIFY(token.errorAs<Error>()->isLogged());
        QCOMPARE(reports.size(), 0);
        QCOMPARE(client->currentUser(), jane);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<bool>("removalFails");

        QTest::newRow("keychain works") << true << false;
        // The keychain is reachable, but deleting the entry fails.
        QTest::newRow("removal fails") << true << true;
        QTest::newRow("keychain gone") << false << false;
    }

    void signOut()
    {
        QFETCH(bool, storeAvailable);
        QFETCH(bool, removalFails);

        const auto client = m_fixture->makeClient();
        ListenerLog log;
        log.listen(*client);
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        QTRY_VERIFY(remembered(*m_fixture->defaults));

        // Set only after the sign-in has been stored, so these settings affect just the removal.
        m_fixture->secrets->available = storeAvailable;
        m_fixture->secrets->failRemovals = removalFails;
        client->signOut();
        QCOMPARE(client->currentUser(), std::nullopt);
        // After sign-out, idToken succeeds with an empty token rather than failing.
        QCOMPARE(runTask(client->idToken()).value,
                 std::optional<std::optional<QString>>(std::optional<QString>()));
        // Three calls: the initial empty state, the sign-in, and the sign-out.
        QTRY_COMPARE(log.calls, (QList<std::optional<AuthUser>>{std::nullopt, jane, std::nullopt}));
        // The flag is cleared in every row, even when removing the entry failed.
        QVERIFY(!remembered(*m_fixture->defaults));
        // The store is only required to end up empty when removal can work.
        if (storeAvailable && !removalFails)
            QTRY_VERIFY(m_fixture->secrets->secrets.isEmpty());

        // The next start restores nobody, whatever happened to the keychain entry.
        m_fixture->secrets->available = true;
        // The flag alone decides: even with a leftover entry in a reachable store, the next client
        // restores nobody.
        const auto next = m_fixture->makeClient();
        QTRY_VERIFY(next->isStateKnown());
        QCOMPARE(next->currentUser(), std::nullopt);
    }

    void signOutWhileTheSignInIsBeingStored()
    {
        const auto client = m_fixture->makeClient();
        // Held before sign-in, so the write of the new session is still pending when signOut runs.
        m_fixture->secrets->hold = true;
        QVERIFY(AuthClientFixture::signIn(*client, janeEmail, janePassword));
        client->signOut();
        m_fixture->secrets->release();

        // After release, the store must end up empty, and stay empty through a further short wait,
        // so the held write never lands after the removal.
        QTRY_VERIFY(m_fixture->secrets->secrets.isEmpty());
        QTest::qWait(20);
        QVERIFY(m_fixture->secrets->secrets.isEmpty());
        QVERIFY(!remembered(*m_fixture->defaults));
    }

    void withoutKeychainTheSignInLastsForTheProcess()
    {
        // An earlier run remembered jane; this time the keychain cannot be reached.
        m_fixture->secrets->secrets.insert(secretKey(),
                                           storedSession(jane.uid, janeEmail, QStringLiteral("r")));
        m_fixture->defaults->setValue(AuthClient::rememberedSessionKey.toString(), true);
        // The entry and flag from the earlier run stay in place, but the store reports itself
        // unavailable.
        m_fixture->secrets->available = false;

        const auto client = m_fixture->makeClient();
        // The restore finishes without a user, because the store could not be read.
        QTRY_VERIFY(client->isStateKnown());
        // Signs in the second seeded account, which is held only in memory.
        QVERIFY(
            AuthClientFixture::signIn(*client, QStringLiteral("joe@example.com"), QStringLiteral("hunter2")));
        const auto token = runTask(client->idToken()).value.value();
        QVERIFY(token && backendAccepts(*token));
        QTest::qWait(20);
        // After a short wait the flag is still unset: nothing was remembered, because the store
        // couldn't take the session.
        QVERIFY(!remembered(*m_fixture->defaults));

        // Neither joe nor the older sign-in comes back.
        m_fixture->secrets->available = true;
        const auto next = m_fixture->makeClient();
        QTRY_VERIFY(next->isStateKnown());
        // The earlier entry and the in-memory sign-in both stay gone once the store is reachable
        // again.
        QCOMPARE(next->currentUser(), std::nullopt);
    }
};

// Runs the test class on a QCoreApplication, giving an event loop for the asynchronous tasks
// without a GUI.
QTEST_GUILESS_MAIN(AuthClientTest)
#include "tst_AuthClient.moc"
