// "Show password" and "Show key": the questions asked, the answers compared and what is
// shown afterwards, with scripted answers in place of input boxes.
#include "alarms/SecretGuard.h"
#include "core/Settings.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

// The guard receives three callbacks that it shares with the tests. The first records each
// question as "title|prompt" and returns the next scripted answer. The second records shown
// messages. The third reports whether the window is visible. The fixture fields are declared
// before the guard, so they are constructed before it captures them.
struct GuardFixture : ::testing::Test {
    core::Settings settings;
    QStringList answers;   // consumed in order
    QStringList questions; // "title|prompt"
    QStringList messages;
    // Starts visible so that questions are asked; the hidden-window tests switch it off first.
    bool visible = true;
    SecretGuard guard{settings,
                      {[this](const QString &title, const QString &prompt) {
                           questions << title + u'|' + prompt;
                           // Once the script runs out this returns a null QString, which the tests
                           // use as the user giving no answer.
                           return answers.isEmpty() ? QString() : answers.takeFirst();
                       },
                       [this](const QString &m) { messages << m; }, [this] { return visible; }}};
};

TEST_F(GuardFixture, ShowPasswordAsksForThePasswordItself) {
    settings.set(Key::edMailPassword, QStringLiteral("pw"));
    struct Case {
        const char *answer;
        bool shown;
    };
    // The wrong answer unchecks the box again, so the second iteration's check is a real change
    // and asks anew. "wrong" against "pw" leaves the password hidden and the box off; "pw" shows
    // it and keeps the box on.
    for (const Case c : {Case{"wrong", false}, Case{"pw", true}}) {
        SCOPED_TRACE(c.answer);
        answers = {QString::fromLatin1(c.answer)};
        settings.set(Key::cbShowMailPass, true);
        // The question is removed here, so the final emptiness check sees only what unchecking
        // asked.
        EXPECT_EQ(questions.takeLast(), "Show Password|Enter Password");
        EXPECT_EQ(guard.mailPasswordShown(), c.shown);
        EXPECT_EQ(settings.cbShowMailPass(), c.shown); // a wrong answer unchecks the box
    }
    // Unchecking the mail box hides the password without asking anything.
    settings.set(Key::cbShowMailPass, false);
    EXPECT_FALSE(guard.mailPasswordShown());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(GuardFixture, NothingIsAskedWhileTheWindowIsHidden) {
    visible = false;
    settings.set(Key::cbShowMailPass, true);
    settings.set(Key::cbShowNotekey, true);
    // Unchecking Show key with no unhide password would otherwise ask for one, as a later test
    // shows.
    settings.set(Key::cbShowNotekey, false);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(GuardFixture, ShowKeyChecksTheUnhidePassword) {
    settings.set(Key::NotePass, QStringLiteral("np"));
    settings.set(Key::cbShowNotekey, false);
    EXPECT_FALSE(guard.keyShown());
    EXPECT_TRUE(questions.isEmpty()); // unchecking with a password set only masks

    answers = {QStringLiteral("bad")};
    settings.set(Key::cbShowNotekey, true);
    EXPECT_EQ(questions.takeFirst(), "Unhide Password|Enter your password");
    EXPECT_FALSE(guard.keyShown());
    EXPECT_FALSE(settings.cbShowNotekey());
    EXPECT_TRUE(questions.isEmpty()); // unchecking the box ourselves asks nothing more

    answers = {QStringLiteral("np")};
    settings.set(Key::cbShowNotekey, true);
    EXPECT_TRUE(guard.keyShown());
    EXPECT_TRUE(settings.cbShowNotekey());
}

TEST_F(GuardFixture, UncheckingShowKeyWithoutAPasswordAsksForOne) {
    settings.set(Key::cbShowNotekey, true); // empty answer matches the empty password
    EXPECT_TRUE(guard.keyShown());
    // Drops the question asked by checking, so the next comparison sees only what unchecking asks.
    questions.clear();

    // Cancelled: the key stays visible and the box checked.
    settings.set(Key::cbShowNotekey, false);
    // The message comes first, then the question; the unanswered question leaves everything as it
    // was.
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Set a password that you can use to unhide your private key.")});
    EXPECT_EQ(questions, QStringList{QStringLiteral("Unhide Password|Enter your password")});
    EXPECT_TRUE(guard.keyShown());
    EXPECT_TRUE(settings.cbShowNotekey());

    // The answer becomes the unhide password, and only then is the key masked and the box
    // unchecked.
    answers = {QStringLiteral("new")};
    settings.set(Key::cbShowNotekey, false);
    EXPECT_EQ(settings.NotePass(), "new");
    EXPECT_FALSE(guard.keyShown());
    EXPECT_FALSE(settings.cbShowNotekey());
}

TEST_F(GuardFixture, RightClickCreatesOrChangesTheUnhidePassword) {
    // Only the right button acts; a left click asks nothing.
    guard.cbShowNotekeyMouseDown(Qt::LeftButton);
    EXPECT_TRUE(questions.isEmpty());

    // With no unhide password yet, a single question creates it.
    answers = {QStringLiteral("one")};
    guard.cbShowNotekeyMouseDown(Qt::RightButton);
    EXPECT_EQ(questions.takeFirst(), "Create an unhide password|Set a password");
    EXPECT_EQ(settings.NotePass(), "one");

    // A wrong current password ends the change after its first question, so "two" is never asked
    // for and the password stays "one".
    answers = {QStringLiteral("wrong"), QStringLiteral("two")};
    guard.cbShowNotekeyMouseDown(Qt::RightButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "Change the unhide password|Enter your current password.")});
    EXPECT_EQ(settings.NotePass(), "one");

    questions.clear();
    // A correct current password leads to a second question for the new one.
    answers = {QStringLiteral("one"), QStringLiteral("")};
    guard.cbShowNotekeyMouseDown(Qt::RightButton);
    EXPECT_EQ(
        questions,
        (QStringList{QStringLiteral("Change the unhide password|Enter your current password."),
                     QStringLiteral("Change the unhide password|Enter the new password")}));
    EXPECT_EQ(settings.NotePass(), ""); // an empty answer removes it
}

// Masking happens even while the window is hidden; only the box decides.
TEST_F(GuardFixture, EnteringThePageMasksTheKeyUnlessShowKeyIsChecked) {
    visible = false;
    settings.set(Key::cbShowNotekey, false);
    guard.maskKeyUnlessShown();
    EXPECT_FALSE(guard.keyShown());
    settings.set(Key::cbShowNotekey, true);
    guard.maskKeyUnlessShown();
    EXPECT_TRUE(guard.keyShown());
}

} // namespace
