/*
 * Tests LoginViewModel: the email and password checks that gate canSubmit, the submit flow through
 * an injected sign-in coroutine, and how thrown errors map to the shown message and the field to
 * focus. Most tests inject a sign-in that either throws a chosen exception or waits in
 * PendingCalls until the test answers it, so state can be checked in the middle of a submit. One
 * test runs the real AuthService and AuthClient against hostile test servers and checks what is
 * shown and logged. Others check that the success action is skipped after cancel or destruction,
 * and that it may destroy the view model itself.
 */
#include "Backend/AuthError.h"
#include "Backend/AuthService.h"
#include "Backend/DatabaseError.h"
#include "CapturedLog.h"
#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "InMemorySecretStore.h"
#include "PendingCalls.h"
#include "Platform/AuthClientError.h"
#include "Platform/Error.h"
#include "Platform/SecretInUse.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"
#include "TestHttpServer.h"
#include "ViewModelPrinters.h"
#include "ViewModels/LoginViewModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using State = LoginViewModel::SubmitState;
using Thrower = std::function<void()>;

// Registering the function type lets exceptions be data columns; each row's lambda throws when
// called.
Q_DECLARE_METATYPE(Thrower)

namespace {

// The text shown for failures that carry no usable message of their own.
const QString generic = u"Something went wrong. Please try again."_s;

// The sign-ins a view model asks for: each waits until the test answers it.
using SignIns = PendingCalls<bool, QStringList>;

// Records the email and password as one call's arguments and suspends until the test answers that
// call.
QCoro::Task<void> signInThrough(SignIns *signIns, QString email, QString password)
{
    const QStringList arguments{email, password};
    co_await signIns->call(arguments);
}

LoginViewModel::SignIn pendingSignIn(SignIns &signIns)
{
    // Captures a pointer to signIns, so the SignIns object must outlive every sign-in the view
    // model starts.
    return [signIns = &signIns](QString email, QString password) {
        return signInThrough(signIns, std::move(email), std::move(password));
    };
}

} // namespace

class LoginViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emailShape_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain") << u"jane@example.com"_s << true;
        // Surrounding whitespace, line breaks included, is trimmed before the shape is checked.
        QTest::newRow("spaces and a line break around it") << u"  jane@example.com\n"_s << true;
        // The U+2028 line separator also counts as whitespace to trim.
        QTest::newRow("tab and line separator around it") << u"\tjane@example.com\u2028"_s << true;
        // The check is loose: text before the at sign and a domain with a dot that is neither its
        // first nor its last character; second at signs, inner spaces and doubled dots all pass.
        QTest::newRow("second at sign in the domain part") << u"jane@foo@example.com"_s << true;
        QTest::newRow("space before the at sign") << u"ja ne@example.com"_s << true;
        QTest::newRow("two dots in a row in the domain") << u"jane@example..com"_s << true;
        QTest::newRow("one character on every side") << u"j@e.c"_s << true;
        QTest::newRow("no at sign") << u"jane.example.com"_s << false;
        QTest::newRow("at sign first") << u"@example.com"_s << false;
        QTest::newRow("at sign first after trimming") << u"  @example.com"_s << false;
        QTest::newRow("no dot in the domain") << u"jane@localhost"_s << false;
        QTest::newRow("dot only before the at sign") << u"jane.doe@localhost"_s << false;
        QTest::newRow("domain begins with a dot") << u"jane@.example.com"_s << false;
        QTest::newRow("domain ends with a dot") << u"jane@example.com."_s << false;
        // Trimming comes first, so the trailing space does not hide the final dot.
        QTest::newRow("domain ends with a dot before trailing space") << u"jane@example.com. "_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void emailShape()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);

        QCOMPARE(LoginViewModel::isValidEmail(email), valid);

        SignIns signIns;
        LoginViewModel viewModel(pendingSignIn(signIns));
        QSignalSpy canSubmitChanges(&viewModel, &LoginViewModel::canSubmitChanged);
        // A valid password is set first, so the email alone decides canSubmit.
        viewModel.setPassword(u"secret"_s);
        viewModel.setEmail(email);
        QCOMPARE(viewModel.canSubmit(), valid);
        // canSubmitChanged fires only when the value flips; an invalid email leaves it false, so
        // no signal.
        QCOMPARE(canSubmitChanges.count(), valid ? 1 : 0);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("canSubmit");

        QTest::newRow("empty") << QString() << false;
        // The password only has to be non-empty; a single space is not trimmed away.
        QTest::newRow("one space counts as filled in") << u" "_s << true;
        QTest::newRow("ordinary") << u"secret"_s << true;
    }

    void password()
    {
        QFETCH(QString, password);
        QFETCH(bool, canSubmit);

        SignIns signIns;
        LoginViewModel viewModel(pendingSignIn(signIns));
        viewModel.setEmail(u"jane@example.com"_s);
        viewModel.setPassword(password);
        QCOMPARE(viewModel.canSubmit(), canSubmit);

        // Submitting an invalid form does nothing at all.
        const auto finished = startTask(viewModel.submit());
        QCOMPARE(signIns.count(), canSubmit ? 1 : 0);
        if (canSubmit) {
            // The password is passed on untrimmed.
            QCOMPARE(signIns.arguments.first().at(1), password);
            // Answers the first pending call with true so the submit task can finish.
            signIns.succeed(0, true);
        }
        // Spins the event loop until the task's completion flag is set.
        QTRY_VERIFY(*finished);
    }

    void successTrimsTheEmailAndThenRunsTheAction()
    {
        SignIns signIns;
        LoginViewModel viewModel(pendingSignIn(signIns));
        viewModel.setEmail(u" jane@example.com\n"_s);
        viewModel.setPassword(u"secret"_s);
        QList<State> seenBySuccess;
        viewModel.setOnSuccess([&] { seenBySuccess.append(viewModel.submitState()); });
        QSignalSpy states(&viewModel, &LoginViewModel::submitStateChanged);

        const auto finished = startTask(viewModel.submit());
        // Before the sign-in is answered, the state is already submitting.
        QCOMPARE(viewModel.submitState(), State::submitting());
        // The email reaching the sign-in is trimmed, while the password is passed as typed.
        QCOMPARE(signIns.arguments, QList<QStringList>({{u"jane@example.com"_s, u"secret"_s}}));
        QVERIFY(seenBySuccess.isEmpty());

        signIns.succeed(0, true);
        QTRY_VERIFY(*finished);
        // The success action runs after the state is back to idle, so idle is what it sees.
        QCOMPARE(seenBySuccess, QList<State>{State::idle()});
        // Two state changes: to submitting and back to idle.
        QCOMPARE(states.count(), 2);
        // The typed fields stay as they were.
        QCOMPARE(viewModel.email(), u" jane@example.com\n"_s);
        QCOMPARE(viewModel.password(), u"secret"_s);
    }

    void failure_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("shown");

        QTest::newRow("typed error shows its message") << Thrower([] {
            throw Error(u"auth.invalidPassword"_s,
                        u"The password is invalid or the user does not have a password."_s);
        }) << u"The password is invalid or the user does not have a password."_s;
        QTest::newRow("network error shows its message") << Thrower([] {
            throw NetworkError(u"network.offline"_s, u"The Internet connection appears to be offline."_s);
        }) << u"The Internet connection appears to be offline."_s;
        // An empty message falls back to the generic text.
        QTest::newRow("typed error without a message")
            << Thrower([] { throw Error(u"auth.unknown"_s, QString()); }) << generic;

        // Where the server's words had to be left out, the error's kind and status are all that
        // tell one refusal from another.
        const QString withheld = u"The server's answer quoted a secret, so it was left out."_s;
        // "passwords" contains the secret "password" inside a word, so the server's words are
        // withheld and the kind and HTTP status are appended.
        QTest::newRow("sign-in refusal that quoted the password inside a word") << Thrower([] {
            throw AuthClientError::fromResponse(
                400, R"({"error":{"message":"QUOTA_EXCEEDED : Exceeded quota for verifying passwords."}})",
                {u"jane@example.com"_s, u"password"_s});
        }) << withheld + u" (auth.refused, HTTP 400)"_s;
        QTest::newRow("user name lookup refused, its words withheld") << Thrower([] {
            throw DatabaseError::from(
                NetworkError(u"database.permissionDenied"_s, withheldServerWords(), 401));
        }) << withheld + u" (database.permissionDenied, HTTP 401)"_s;
        QTest::newRow("token renewal refused, its words withheld") << Thrower([] {
            const AuthClientError refusal(u"auth.refused"_s, withheldServerWords(), 400);
            // renewalFailed wraps the refusal: the text gains a leading "Couldn't renew your
            // sign-in." and the kind becomes auth.renewalFailed.
            throw AuthClientError::renewalFailed(refusal, refusal.httpStatus());
        }) << u"Couldn't renew your sign-in. "_s + withheld + u" (auth.renewalFailed, HTTP 400)"_s;
        // With no HTTP status known, only the kind is appended in parentheses.
        QTest::newRow("words too long, no status known")
            << Thrower([] { throw Error(u"auth.refused"_s, tooLongServerWords()); })
            << u"The server's answer was too long to show. (auth.refused)"_s;
        // "accounts" contains neither secret, so the server's words are shown unchanged with
        // nothing appended.
        QTest::newRow("a refusal whose words are shown keeps them as they are") << Thrower([] {
            throw AuthClientError::fromResponse(
                400, R"({"error":{"message":"QUOTA_EXCEEDED : Exceeded quota for verifying accounts."}})",
                {u"jane@example.com"_s, u"password"_s});
        }) << u"QUOTA_EXCEEDED : Exceeded quota for verifying accounts."_s;
        // A standard exception's own text is not shown; the generic message is.
        QTest::newRow("any other exception")
            << Thrower([] { throw std::runtime_error("socket closed"); }) << generic;
    }

    void failure()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, shown);

        int successes = 0;
        // The throw happens inside the coroutine, so submit receives the exception when it awaits
        // the task.
        LoginViewModel viewModel([thrower](QString, QString) -> QCoro::Task<void> {
            thrower();
            co_return;
        });
        viewModel.setOnSuccess([&] { ++successes; });
        viewModel.setEmail(u"jane@example.com"_s);
        viewModel.setPassword(u"secret"_s);

        // Runs the event loop until submit finishes.
        QCoro::waitFor(viewModel.submit());
        QCOMPARE(viewModel.submitState(), State::error(shown));
        QCOMPARE(successes, 0);

        // An invalid form leaves the error as it is; editing does not clear it either.
        viewModel.setPassword(QString());
        QCoro::waitFor(viewModel.submit());
        QCOMPARE(viewModel.submitState(), State::error(shown));
    }

    void focusAfterFailure_data()
    {
        using Field = LoginViewModel::FocusField::Field;
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<LoginViewModel::FocusField>("focus");

        // Builds a 400 refusal whose message is the given service code, with no secrets to
        // withhold.
        const auto refusal = [](const char *serviceCode) {
            return Thrower([serviceCode] {
                throw AuthClientError::fromResponse(
                    400, QByteArray("{\"error\":{\"message\":\"") + serviceCode + "\"}}", QStringList());
            });
        };
        // The two values differ only in the flag: the credential refusals set it, while account
        // and connection problems leave it clear.
        const LoginViewModel::FocusField retyped{Field::password, true};
        const LoginViewModel::FocusField asTyped{Field::password, false};
        QTest::newRow("wrong password") << refusal("INVALID_PASSWORD") << retyped;
        QTest::newRow("unknown address") << refusal("EMAIL_NOT_FOUND") << retyped;
        QTest::newRow("wrong address or password") << refusal("INVALID_LOGIN_CREDENTIALS") << retyped;
        // A refused address moves the focus to the email field instead.
        QTest::newRow("address refused")
            << refusal("INVALID_EMAIL") << LoginViewModel::FocusField{Field::email, true};
        QTest::newRow("account disabled") << refusal("USER_DISABLED") << asTyped;
        QTest::newRow("too many attempts") << refusal("TOO_MANY_ATTEMPTS_TRY_LATER : later") << asTyped;
        QTest::newRow("no connection") << Thrower([] {
            throw NetworkError(u"network.offline"_s, u"The Internet connection appears to be offline."_s);
        }) << asTyped;
        QTest::newRow("account not loaded")
            << Thrower([] { throw AuthError::usernameUnavailable(); }) << asTyped;
        QTest::newRow("any other exception")
            << Thrower([] { throw std::runtime_error("socket closed"); }) << asTyped;
    }

    // A failed sign-in says where the focus belongs: the field to put right. The next attempt
    // takes that back, and the one after a success leaves it nowhere.
    void focusAfterFailure()
    {
        QFETCH(Thrower, thrower);
        QFETCH(LoginViewModel::FocusField, focus);

        bool fails = true;
        LoginViewModel viewModel([thrower, &fails](QString, QString) -> QCoro::Task<void> {
            if (fails)
                thrower();
            co_return;
        });
        viewModel.setEmail(u"jane@example.com"_s);
        viewModel.setPassword(u"secret"_s);
        // No field has focus before any attempt.
        QCOMPARE(viewModel.focusField(), LoginViewModel::FocusField());

        // Announced after the error it follows, so a form shows the enabled fields first.
        QList<State> statesSeen;
        // Records the submit state at the moment the focus change is announced.
        connect(&viewModel, &LoginViewModel::focusFieldChanged, this,
                [&] { statesSeen.append(viewModel.submitState()); });
        QCoro::waitFor(viewModel.submit());
        QCOMPARE(viewModel.focusField(), focus);
        QCOMPARE(statesSeen.size(), 1);
        // One focus change during the failing submit, and by then the state is already the error.
        QCOMPARE(statesSeen.constFirst().kind, State::Kind::error);

        fails = false;
        QCoro::waitFor(viewModel.submit());
        QCOMPARE(viewModel.submitState(), State::idle());
        // A successful attempt clears the focus again.
        QCOMPARE(viewModel.focusField(), LoginViewModel::FocusField());
    }

    void hostileSignInServer_data()
    {
        QTest::addColumn<bool>("redirect"); // else the answer trickles in
        QTest::addColumn<QString>("shown");

        QTest::newRow("answer trickles past the deadline")
            << false << u"The server took too long to respond. Check your connection and try again."_s;
        QTest::newRow("redirected to another host")
            << true << u"The server sent the request on to another address."_s;
    }

    void hostileSignInServer()
    {
        QFETCH(bool, redirect);
        QFETCH(QString, shown);

        TestHttpServer server;
        TestHttpServer elsewhere;
        elsewhere.setDefaultReply({200, {}, "{}"_ba});
        // The trickling answer is 10,000 spaces and then "{}", to outlast the short deadline; the
        // redirect points at the other server so any request that follows it can be seen there.
        server.setReply("/signIn"_ba, redirect
                                          ? TestHttpServer::Reply::redirectTo(elsewhere.url(u"/caught"_s))
                                          : TestHttpServer::Reply::trickling(QByteArray(10'000, ' ') + "{}"));

        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"settings.json"_s));
        auto http = std::make_shared<NetworkHttpClient>();
        // A short deadline makes the trickling answer time out quickly.
        http->setDeadlineLimit(TestHttpServer::shortDeadline);
        const AuthClient::Endpoints endpoints{server.url(u"/signIn"_s), server.url(u"/token"_s),
                                              u"api-key"_s};
        auto client = std::make_shared<AuthClient>(endpoints, http, std::make_shared<InMemorySecretStore>(),
                                                   &defaults, std::make_shared<FakeClock>());
        // Waits until the client knows its sign-in state before the view model is built.
        QVERIFY(QTest::qWaitFor([&client] { return client->isStateKnown(); }));
        auto auth = std::make_shared<AuthService>(std::make_shared<FakeFirebaseDatabaseClient>(), client);
        LoginViewModel viewModel(auth);
        viewModel.setEmail(u"jane@example.com"_s);
        viewModel.setPassword(u"hunter2"_s);

        // Captures what is logged under the "quillmarten.auth" category during the submit.
        CapturedLog log("quillmarten.auth");
        QCoro::waitFor(viewModel.submit());
        QCOMPARE(viewModel.submitState(), State::error(shown));
        // Waits 100 ms so a redirect that was followed would have reached elsewhere before the
        // check.
        QTest::qWait(100);
        QVERIFY2(elsewhere.requests().isEmpty(), "the password went to another host");

        // Logged once, with the reason and nothing of the account or the address.
        QCOMPARE(log.messages.size(), 1);
        QVERIFY(log.messages.constFirst().contains(shown));
        // The password, the start of the email and the API key must not appear in the logged
        // message.
        for (const QString &secret : {u"hunter2"_s, u"jane@"_s, u"api-key"_s})
            QVERIFY2(!log.messages.constFirst().contains(secret), qPrintable(log.messages.constFirst()));
    }

    void withoutSuccessActionNothingHappens()
    {
        LoginViewModel viewModel([](QString, QString) -> QCoro::Task<void> { co_return; });
        viewModel.setEmail(u"jane@example.com"_s);
        viewModel.setPassword(u"secret"_s);
        QCoro::waitFor(viewModel.submit());
        // With no success action set, a successful submit simply returns to idle.
        QCOMPARE(viewModel.submitState(), State::idle());
    }

    // A sheet closed while its sign-in runs: the sign-in still completes, but its success must
    // not act on whatever sheet or waiting request exists by then.
    void closedSheetRunsNoSuccessAction_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("successes");

        QTest::newRow("left open") << u"none"_s << 1;
        QTest::newRow("cancelled") << u"cancel"_s << 0;
        QTest::newRow("destroyed") << u"destroy"_s << 0;
    }

    void closedSheetRunsNoSuccessAction()
    {
        QFETCH(QString, close);
        QFETCH(int, successes);

        SignIns signIns;
        auto viewModel = std::make_unique<LoginViewModel>(pendingSignIn(signIns));
        int ran = 0;
        viewModel->setOnSuccess([&] { ++ran; });
        viewModel->setEmail(u"jane@example.com"_s);
        viewModel->setPassword(u"secret"_s);
        const auto finished = startTask(viewModel->submit());

        if (close == u"cancel") {
            // After cancel the sign-in still completes and the state returns to idle, but the
            // success action does not run.
            viewModel->cancel();
            QVERIFY(viewModel->isCancelled());
        } else if (close == u"destroy") {
            // Destroying the view model mid-sign-in: the pending call is still answered and the
            // task still finishes.
            viewModel.reset();
        }
        // The sign-in succeeds in every row; only the close decides whether the action runs.
        signIns.succeed(0, true);
        QTRY_VERIFY(*finished);
        QCOMPARE(ran, successes);
        if (viewModel)
            QCOMPARE(viewModel->submitState(), State::idle());
    }

    // The usual success action closes the sheet, which destroys the view model it runs in.
    void successActionMayDestroyTheViewModel()
    {
        auto viewModel =
            std::make_unique<LoginViewModel>([](QString, QString) -> QCoro::Task<void> { co_return; });
        bool closed = false;
        viewModel->setOnSuccess([&] {
            // The action destroys the view model from inside its own callback, so the submit still
            // in progress has to finish without it.
            viewModel.reset();
            closed = true;
        });
        viewModel->setEmail(u"jane@example.com"_s);
        viewModel->setPassword(u"secret"_s);
        QCoro::waitFor(viewModel->submit());
        QVERIFY(closed);
        QVERIFY(!viewModel);
    }
};

QTEST_GUILESS_MAIN(LoginViewModelTest)
#include "tst_LoginViewModel.moc"
