#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace lumivo {

enum TMessageKind { mkError = 0, mkWarning = 1, mkInformation = 2 };

// Buttons of a question and the answer given (numbers as the system's message box results).
// qbRetryClose: "Zkusit znovu" (anRetry) and a close button (anCancel), for a failure the user can mend.
enum TQuestionButtons { qbYesNo, qbYesNoCancel, qbOkCancel, qbRetryClose };
enum TAnswer { anOk = 1, anCancel = 2, anRetry = 4, anYes = 6, anNo = 7 };
enum TQuestionIcon { qiQuestion, qiWarning, qiInformation, qiError };

struct TQuestion {
    QString Caption;
    QString Text;
    TQuestionButtons Buttons = qbYesNo;
    TAnswer DefaultButton = anYes;
    TQuestionIcon Icon = qiQuestion;
};

// Every message box and question of the program goes through one presenter. The program installs the
// one that shows real message boxes; tests install TRecordingPresenter to read and answer them.
class IMessagePresenter {
public:
    virtual ~IMessagePresenter() = default;
    // Caption "Lumivo", one OK button, the icon of the kind; returns when the user closes it.
    virtual void ShowMessage(const QString& text, TMessageKind kind) = 0;
    virtual TAnswer Ask(const TQuestion& question) = 0;
};

// Replaces the presenter; returns the one that was installed. The caller keeps ownership.
IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter);
IMessagePresenter* MessagePresenter();

// Shows the text with the kind's icon; a kind outside mkError..mkInformation shows nothing.
void ShowProgramMessage(const QString& text, int kind);
TAnswer AskQuestion(const TQuestion& question);

// Runs a command handler; an error it raises is shown as the standard error box and the program carries on.
// Returns false when the handler failed.
bool RunGuarded(const std::function<void()>& handler);

// Records every message and question; answers questions from a queue (the default button when empty).
class TRecordingPresenter : public IMessagePresenter {
public:
    struct Shown {
        QString Text;
        TMessageKind Kind;
    };
    void ShowMessage(const QString& text, TMessageKind kind) override;
    TAnswer Ask(const TQuestion& question) override;

    std::vector<Shown> Messages;
    std::vector<TQuestion> Questions;
    std::vector<TAnswer> Answers; // taken from the front
    std::function<void(const TQuestion&)> OnAsk; // optional hook run before answering
    std::function<void(const Shown&)> OnShow;    // optional hook run while a message is up
};

// Installs a presenter for the life of a scope and restores the previous one.
class TScopedPresenter {
public:
    explicit TScopedPresenter(IMessagePresenter* presenter) : m_previous(SetMessagePresenter(presenter)) {}
    ~TScopedPresenter() { SetMessagePresenter(m_previous); }
    TScopedPresenter(const TScopedPresenter&) = delete;
    TScopedPresenter& operator=(const TScopedPresenter&) = delete;

private:
    IMessagePresenter* m_previous;
};

} // namespace lumivo
