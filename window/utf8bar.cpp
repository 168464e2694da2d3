// SPDX-License-Identifier: MIT
#include "window/utf8bar.h"

#include "codepage/cp1251.h"
#include "disk/readfile.h"
#include "panes/inputpane.h"
#include "services/busycursor.h"
#include "services/errorreport.h"
#include "services/longwork.h"
#include "services/message.h"
#include "text/textbuffer.h"
#include "text/utf8.h"
#include "window/classicdesktop.h"
#include "window/classicstyle.h"

#include <QLabel>
#include <QPushButton>

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// The classic desktop's colours for a tip: black on pale yellow, apart from
// both the window's blue and the panes.
const QColor InfoBackground {0xFF, 0xFF, 0xE1};
const QColor InfoText {0x00, 0x00, 0x00};

const QString OfferText =
    QStringLiteral("Файл похож на текст UTF-8: его буквы показаны кодами своих байтов UTF-8.");
const QString ShownText = QStringLiteral("Текст UTF-8 показан в кодах Windows-1251.");
const QString MissingText = QStringLiteral(" Символов без кода Windows-1251: %1, они стали \"?\".");
const QString UndoText = QStringLiteral(" Ctrl+Z вернет байты файла.");
const QString GoneText = QStringLiteral("Файл больше не удается прочитать: ");
const QString ConvertingText = QStringLiteral("Чтение файла как текста UTF-8 ");

const QString ChangedText = QStringLiteral("Файл изменился после открытия, его текст не показан: ");

QPushButton* MakeButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    classic::SetColours(
        button, QPalette::Button, classic::ButtonFace, QPalette::ButtonText, classic::ButtonText);
    button->setStyle(ClassicStyle::shared());
    // A click leaves the keyboard in the input pane, where Ctrl+Z then takes
    // the new text back; the Tab cycle of the window stays as it is.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

bool HoldsUtf8Text(const TextDocument& document)
{
    // Just after a load the text lies in one run, to be looked at in place.
    const TextBuffer& text = document.text();
    if (text.afterGap().empty())
        return utf8::ClassifyInParallel(text.beforeGap()) == utf8::Kind::MultiByte;
    utf8::TextCheck check;
    document.forEachPiece([&](std::string_view piece) {
        check.add(piece);
        return check.stillText();
    });
    return check.kind() == utf8::Kind::MultiByte;
}

Utf8Bar::Utf8Bar(InputPane& pane, QWidget* parent)
    : QFrame(parent)
    , pane_(pane)
{
    setAutoFillBackground(true);
    classic::SetColours(this, QPalette::Window, InfoBackground, QPalette::WindowText, InfoText);
    setFont(classic::WindowFont());
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    show_ = MakeButton(QStringLiteral("Показать как текст UTF-8"), this);
    close_ = MakeButton(QStringLiteral("Закрыть"), this);
    connect(show_, &QPushButton::clicked, this, [this] { ReportErrors([this] { showAsText(); }); });
    connect(close_, &QPushButton::clicked, this, &Utf8Bar::dismiss);
    // What the bar says once the text is shown holds until the next edit,
    // an undo back to the bytes above all.
    connect(&pane_, &InputPane::changed, this, [this] {
        if (shown_)
            dismiss();
    });
    hide();
}

Utf8Bar::Stamp Utf8Bar::StampOf(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0)
        return {};
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec),
        std::int64_t(info.st_ctim.tv_sec), std::int64_t(info.st_ctim.tv_nsec)};
}

void Utf8Bar::offerFor(const disk::FileName& file)
{
    const disk::ReadableFile opened(file.local());
    if (!opened.isOpen() || !HoldsUtf8Text(pane_.document())) {
        dismiss();
        return;
    }
    file_ = file;
    stamp_ = StampOf(opened.descriptor());
    shown_ = false;
    setMessage(OfferText);
    show_->show();
    placeChildren();
    const bool wasHidden = isHidden();
    show();
    if (wasHidden)
        emit placementChanged();
}

void Utf8Bar::dismiss()
{
    shown_ = false;
    if (isHidden())
        return;
    hide();
    emit placementChanged();
}

void Utf8Bar::showAsText()
{
    std::optional<std::size_t> missing;
    {
        const disk::ReadableFile file(file_.local());
        if (!file.isOpen()) {
            dismiss();
            ShowMessage(GoneText + file_.shown());
            return;
        }
        BusyCursor busy;
        const std::optional<Converted> converted = convert(file);
        // Cancelled: the offer stands, and nothing has changed.
        if (!converted)
            return;
        missing = converted->missing;
    }
    if (!missing) {
        dismiss();
        ShowMessage(ChangedText + file_.shown());
        return;
    }
    QString text = ShownText;
    if (*missing > 0)
        text += MissingText.arg(*missing);
    setMessage(text + UndoText);
    show_->hide();
    placeChildren();
    shown_ = true;
}

std::optional<Utf8Bar::Converted> Utf8Bar::convert(const disk::ReadableFile& file)
{
    if (StampOf(file.descriptor()) != stamp_)
        return Converted {};
    std::optional<TextBuffer> text;
    std::size_t missing = 0;
    const bool ended =
        RunLongWork(window(), {ConvertingText + file_.shown(), {}}, [&](WorkProgress& progress) {
            // Each piece is turned where it was read, in the new text's own
            // storage: the file's bytes are never held beside the text the
            // pane holds and the new one, and Russian text takes half of them.
            const utf8::ByteTable& table = cp1251::UnicodeToByte();
            utf8::TextCheck check;
            bool atStart = true;
            TextBuffer turned = disk::ReadTurnedText(
                file, file_.shown(), stamp_.size,
                [&](char* data, std::size_t size, bool fileEnded) {
                    const std::string_view bytes(data, size);
                    const std::size_t whole = fileEnded ? size : utf8::BeforeCutCharacter(bytes);
                    check.add(bytes.substr(0, whole));
                    const std::size_t written =
                        utf8::ToSingleByte(bytes.substr(0, whole), table, data, atStart, missing);
                    atStart = atStart && whole == 0;
                    return disk::Turned {written, whole};
                },
                &progress);
            // A change in the moment between the look and the read, too.
            if (StampOf(file.descriptor()) == stamp_ && check.kind() == utf8::Kind::MultiByte)
                text = std::move(turned);
        });
    if (!ended)
        return std::nullopt;
    if (!text)
        return Converted {};
    pane_.replaceText(std::move(*text));
    return Converted {missing};
}

void Utf8Bar::setMessage(const QString& text)
{
    message_->setText(text);
}

void Utf8Bar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeChildren();
}

void Utf8Bar::placeChildren()
{
    const int w = width();
    show_->setGeometry(ShowButtonPlace(w));
    close_->setGeometry(CloseButtonPlace(w));
    // The message takes what the buttons leave, the show button's room too
    // once it has gone.
    const int right = show_->isHidden() ? CloseButtonPlace(w).left() : ShowButtonPlace(w).left();
    message_->setGeometry(6, 1, right - 6 - 6, Height - 2);
}
