/*
 * Routes every message box and question of the program through one replaceable presenter held in a
 * file-wide pointer. Until another is installed, a presenter that writes to the Qt log answers.
 * SetMessagePresenter swaps the pointer, and ShowProgramMessage, AskQuestion and RunGuarded all go
 * through whichever one is current. TRecordingPresenter keeps everything it is shown and answers
 * questions from a queue.
 */
#include "platform/core/ProgramMessage.h"

#include "platform/core/Error.h"

#include <QDebug>
#include <exception>

namespace lumivo {
namespace {

// Without a window system the messages go to the log so nothing is lost silently.
class TLogPresenter : public IMessagePresenter {
public:
    void ShowMessage(const QString& text, TMessageKind kind) override
    {
        qWarning().noquote() << "Lumivo[" << int(kind) << "]:" << text;
    }
    TAnswer Ask(const TQuestion& question) override
    {
        qWarning().noquote() << "Lumivo question:" << question.Text;
        // With nobody to ask, the default button is the answer, so the caller goes on as if the
        // user had accepted it.
        return question.DefaultButton;
    }
};

TLogPresenter g_logPresenter;
IMessagePresenter* g_presenter = &g_logPresenter;

} // namespace

IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter)
{
    IMessagePresenter* previous = g_presenter;
    // Null puts the log presenter back, so g_presenter is never null and the calls below need no
    // check.
    g_presenter = presenter ? presenter : &g_logPresenter;
    return previous;
}

IMessagePresenter* MessagePresenter() { return g_presenter; }

void ShowProgramMessage(const QString& text, int kind)
{
    // An int outside the enum's range is dropped here rather than cast into an invalid
    // TMessageKind.
    if (kind < mkError || kind > mkInformation)
        return;
    g_presenter->ShowMessage(text, static_cast<TMessageKind>(kind));
}

TAnswer AskQuestion(const TQuestion& question) { return g_presenter->Ask(question); }

bool RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const Error& e) {
        ShowProgramMessage(e.text(), mkError);
    } catch (const std::bad_alloc&) {
        ShowProgramMessage(QStringLiteral("Nedostatek paměti."), mkError);
    } catch (const std::exception& e) {
        ShowProgramMessage(QString::fromUtf8(e.what()), mkError);
    }
    return false;
}

void TRecordingPresenter::ShowMessage(const QString& text, TMessageKind kind)
{
    Messages.push_back({text, kind});
    if (OnShow)
        OnShow(Messages.back());
}

TAnswer TRecordingPresenter::Ask(const TQuestion& question)
{
    Questions.push_back(question);
    if (OnAsk)
        OnAsk(question);
    // An empty queue gives the default button; otherwise answers are used up in the order they
    // were pushed.
    if (Answers.empty())
        return question.DefaultButton;
    TAnswer answer = Answers.front();
    Answers.erase(Answers.begin());
    return answer;
}

} // namespace lumivo
