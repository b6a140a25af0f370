/*
 * Drives a local backend process through its password sign-in and token-refresh HTTP endpoints,
 * and checks the status codes, JSON fields and error messages it returns. Each test slot calls
 * start() to launch a fresh backend seeded with one account, an API key and a private database
 * node. cleanup() destroys that backend after every row, so no session or token carries over.
 * signIn, refresh and readPrivate wrap the backend's send/get calls. readPrivate closes the loop:
 * it uses an issued ID token to read a node that the backend only serves with a valid token.
 */
#include "LocalBackendProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace Quillmarten;

namespace {

// Credentials of the single seeded account; the success rows sign in with exactly these.
const QString email = QStringLiteral("jane@example.com");
const QString password = QStringLiteral("secret");

// Builds the JSON sign-in body. Rows pass an empty QString for one field to reach the
// missing-field errors.
QByteArray signInBody(const QString &email, const QString &password)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                     {QStringLiteral("password"), password},
                                     {QStringLiteral("returnSecureToken"), true}})
        .toJson();
}

// Reads error.message from a reply. If the reply has no such field, the lookups give an undefined
// value and this returns an empty string, so a comparison fails instead of crashing.
QString errorMessage(const LocalBackendProcess::Reply &reply)
{
    return reply.json()[QStringLiteral("error")][QStringLiteral("message")].toString();
}

} // namespace

class TestLocalBackendAuth : public QObject
{
    Q_OBJECT

private:
    // Owned here and reset in cleanup(), so each slot and each data row talks to its own process.
    std::unique_ptr<LocalBackendProcess> m_backend;

    // A lifetime of 0 leaves the token lifetime to the backend; signInSucceeds shows it then
    // reports 3600 seconds. The seed's "private" node is what readPrivate reads back.
    void start(bool emailEnumerationProtection = false, int tokenLifetimeSeconds = 0)
    {
        QJsonObject seed{
            {QStringLiteral("apiKey"), QStringLiteral("test-key")},
            {QStringLiteral("accounts"),
             QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)}},
            {QStringLiteral("database"), QJsonObject{{QStringLiteral("private"), QStringLiteral("data")}}},
        };
        // The key is added only on request, so the default seed leaves the backend's unprotected
        // error messages in place.
        if (emailEnumerationProtection)
            seed.insert(QStringLiteral("emailEnumerationProtection"), true);
        m_backend = std::make_unique<LocalBackendProcess>(
            LocalBackendProcess::Options{seed, {}, tokenLifetimeSeconds});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // The key defaults to the seeded one. An empty key still sends "?key=" with no value, which
    // the backend answers with 403.
    LocalBackendProcess::Reply signIn(const QByteArray &body,
                                      const QString &key = QStringLiteral("test-key")) const
    {
        return m_backend->send(QByteArrayLiteral("POST"),
                               QStringLiteral("/v1/accounts:signInWithPassword?key=") + key, body);
    }

    // Takes the content type so the same refresh endpoint can be tried with both form-encoded and
    // JSON bodies.
    LocalBackendProcess::Reply refresh(const QByteArray &body, const QByteArray &contentType) const
    {
        return m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/v1/token?key=test-key"), body,
                               contentType);
    }

    // Returns only the HTTP status: 200 while the token is accepted, and 401 once it has been
    // expired.
    int readPrivate(const QString &idToken) const
    {
        return m_backend->get(QStringLiteral("/private.json?auth=") + idToken).status;
    }

private Q_SLOTS:
    void cleanup() { m_backend.reset(); }

    void signInSucceeds_data()
    {
        QTest::addColumn<QString>("givenEmail");
        QTest::newRow("as stored") << email;
        // This row passes only if the account lookup ignores letter case in the address.
        QTest::newRow("other letter case") << QStringLiteral("Jane@Example.COM");
    }

    void signInSucceeds()
    {
        QFETCH(QString, givenEmail);
        start();

        const auto reply = signIn(signInBody(givenEmail, password));
        QCOMPARE(reply.status, 200);
        const QJsonValue answer = reply.json();
        QCOMPARE(answer[QStringLiteral("localId")].toString(), QStringLiteral("u1"));
        QCOMPARE(answer[QStringLiteral("email")].toString(), email);
        // The lifetime comes back as a string, not a number.
        QCOMPARE(answer[QStringLiteral("expiresIn")].toString(), QStringLiteral("3600"));
        QVERIFY(!answer[QStringLiteral("refreshToken")].toString().isEmpty());
        const QString idToken = answer[QStringLiteral("idToken")].toString();
        QVERIFY(!idToken.isEmpty());
        QCOMPARE(readPrivate(idToken), 200);
    }

    void signInRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("protection");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QString key = QStringLiteral("test-key");
        // Without protection, a wrong password and an unknown address give different messages.
        // With protection, both give INVALID_LOGIN_CREDENTIALS, so a reply cannot reveal whether
        // an address is registered.
        QTest::newRow("wrong password")
            << signInBody(email, QStringLiteral("nope")) << key << false << 400 << "INVALID_PASSWORD";
        QTest::newRow("unknown e-mail") << signInBody(QStringLiteral("joe@example.com"), password) << key
                                        << false << 400 << "EMAIL_NOT_FOUND";
        QTest::newRow("wrong password, enumeration protection")
            << signInBody(email, QStringLiteral("nope")) << key << true << 400 << "INVALID_LOGIN_CREDENTIALS";
        QTest::newRow("unknown e-mail, enumeration protection")
            << signInBody(QStringLiteral("joe@example.com"), password) << key << true << 400
            << "INVALID_LOGIN_CREDENTIALS";
        QTest::newRow("no password") << signInBody(email, QString()) << key << false << 400
                                     << "MISSING_PASSWORD";
        QTest::newRow("no e-mail") << signInBody(QString(), password) << key << false << 400
                                   << "INVALID_EMAIL";
        // The body is cut off mid-object, so it never parses.
        QTest::newRow("malformed JSON")
            << QByteArray("{\"email\":") << key << false << 400 << "Invalid JSON payload received.";
        QTest::newRow("wrong API key") << signInBody(email, password) << QStringLiteral("other") << false
                                       << 400 << "API key not valid. Please pass a valid API key.";
        // A missing key is 403, while a wrong key is 400.
        QTest::newRow("no API key") << signInBody(email, password) << QString() << false << 403
                                    << "The request is missing a valid API key.";
    }

    void signInRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(bool, protection);
        QFETCH(int, status);
        QFETCH(QString, message);
        start(protection);

        const auto reply = signIn(body, key);
        QCOMPARE(reply.status, status);
        QCOMPARE(errorMessage(reply), message);
        // The error object repeats the HTTP status in its code field.
        QCOMPARE(reply.json()[QStringLiteral("error")][QStringLiteral("code")].toInt(), status);
    }

    void refresh_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded");
        QTest::newRow("JSON") << QByteArray("application/json");
    }

    void refresh()
    {
        QFETCH(QByteArray, contentType);
        start();
        const QJsonValue session = signIn(signInBody(email, password)).json();
        const QString refreshToken = session[QStringLiteral("refreshToken")].toString();

        // The form body percent-encodes the token, while the JSON body carries it as a plain
        // string. The backend must accept both shapes.
        const QByteArray body =
            contentType.contains("json")
                ? QJsonDocument(QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                            {QStringLiteral("refresh_token"), refreshToken}})
                      .toJson()
                : "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
        const auto reply = refresh(body, contentType);
        QCOMPARE(reply.status, 200);
        const QJsonValue answer = reply.json();
        QCOMPARE(answer[QStringLiteral("user_id")].toString(), QStringLiteral("u1"));
        // A refresh keeps the same refresh token but issues a new ID token, as checked just below.
        QCOMPARE(answer[QStringLiteral("refresh_token")].toString(), refreshToken);
        QCOMPARE(answer[QStringLiteral("token_type")].toString(), QStringLiteral("Bearer"));
        QCOMPARE(answer[QStringLiteral("expires_in")].toString(), QStringLiteral("3600"));
        const QString idToken = answer[QStringLiteral("id_token")].toString();
        QVERIFY(idToken != session[QStringLiteral("idToken")].toString());
        QCOMPARE(readPrivate(idToken), 200);
    }

    void refreshRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        // Each row breaks one part of the form body; all are 400, and only the message tells them
        // apart.
        QTest::newRow("unknown refresh token")
            << QByteArray("grant_type=refresh_token&refresh_token=made-up") << "INVALID_REFRESH_TOKEN";
        QTest::newRow("no refresh token")
            << QByteArray("grant_type=refresh_token") << "MISSING_REFRESH_TOKEN";
        QTest::newRow("other grant type")
            << QByteArray("grant_type=password&refresh_token=x") << "INVALID_GRANT_TYPE";
        QTest::newRow("no grant type") << QByteArray("refresh_token=x") << "MISSING_GRANT_TYPE";
    }

    void refreshRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        start();

        const auto reply = refresh(body, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(reply.status, 400);
        QCOMPARE(errorMessage(reply), message);
    }

    void expiredIdTokenIsRenewedByRefresh()
    {
        start();
        const QJsonValue session = signIn(signInBody(email, password)).json();
        // This test-only endpoint makes the ID tokens issued so far expire; the refresh token
        // stays usable.
        QCOMPARE(m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/expire-tokens")).status,
                 200);
        QCOMPARE(readPrivate(session[QStringLiteral("idToken")].toString()), 401);

        // Unlike refresh(), this appends the token without percent-encoding.
        const auto renewed = refresh("grant_type=refresh_token&refresh_token=" +
                                         session[QStringLiteral("refreshToken")].toString().toUtf8(),
                                     QByteArrayLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(renewed.status, 200);
        QCOMPARE(readPrivate(renewed.json()[QStringLiteral("id_token")].toString()), 200);
    }

    void tokenLifetimeIsReported()
    {
        // A 7-second lifetime must come back as "7" in expiresIn.
        start(false, 7);
        QCOMPARE(signIn(signInBody(email, password)).json()[QStringLiteral("expiresIn")].toString(),
                 QStringLiteral("7"));
    }

    void badSeedAccountsAreRefusedAtStart_data()
    {
        QTest::addColumn<QJsonObject>("account");
        // A plain-text password in the seed is refused even though uid and email are present.
        QTest::newRow("password in the clear") << QJsonObject{{QStringLiteral("uid"), QStringLiteral("u1")},
                                                              {QStringLiteral("email"), email},
                                                              {QStringLiteral("password"), password}};
        // The password is taken from account() so that the only fault left in this row is the
        // missing uid.
        QTest::newRow("no uid") << QJsonObject{
            {QStringLiteral("email"), email},
            {QStringLiteral("password"),
             LocalBackendProcess::account({}, {}, password).value(QStringLiteral("password"))}};
    }

    void badSeedAccountsAreRefusedAtStart()
    {
        QFETCH(QJsonObject, account);
        // The seed has no apiKey or database, because loading should stop at the accounts before
        // anything else matters.
        LocalBackendProcess backend(LocalBackendProcess::Options{
            QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}}}, {}, 0});
        QVERIFY(!backend.isRunning());
        // The error text must name the "accounts" entry that was refused.
        QVERIFY2(backend.errorString().contains(QLatin1String("accounts")),
                 qPrintable(backend.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendAuth)
#include "tst_localbackendauth.moc"
