// SPDX-License-Identifier: MIT
#include "window/utf8bar.h"

#include "codepage/cp1251.h"
#include "disk/readfile.h"
#include "panes/inputpane.h"
#include "services/busycursor.h"
#include "services/errorreport.h"
#include "services/longwork.h"
#include "services/message.h"
#include "services/workprogress.h"
#include "text/textbuffer.h"
#include "text/textdocument.h"
#include "text/utf8.h"
#include "window/classicdesktop.h"
#include "window/classicstyle.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A large text of ASCII but for a few characters is turned by edits at
// those alone, the pane's text then never held twice: from a text of this
// size, with no more than so many runs of characters of several bytes
// holding no more than so many bytes. Below it, or past them, the new text
// is made whole.
constexpr std::int64_t FewPlacesFrom = std::int64_t(1) << 20;
constexpr std::size_t MostPlaces = 1024;
constexpr std::size_t MostPlaceBytes = std::size_t(1) << 20;
constexpr std::uint64_t AllHigh = 0x8080808080808080;
// The piece of the file looked at at a time.
constexpr std::size_t ScanPiece = std::size_t(8) << 20;

// A text held as it was loaded is turned where it lies in parts of this
// size, on several threads, as long as the characters its bytes in
// Windows-1251 do not give back (each "?", a dropped byte-order mark) take
// no more than this to keep; past it, the new text is made whole beside it.
constexpr std::size_t TurnPartSize = std::size_t(4) << 20;
constexpr std::size_t MostKeptBytes = std::size_t(1) << 20;

std::atomic<int> TurnPauseMs {0};

// Windows-1251 from UTF-8 where the text lies, and back to its very bytes.
class Utf8Rewrite final : public TextBuffer::Rewrite {
public:
    explicit Utf8Rewrite(utf8::InPlaceTurn turn)
        : turn_(std::move(turn))
        , table_(cp1251::UnicodeToByte())
        , chars_(Characters())
    {
    }
    static utf8::CharTable Characters()
    {
        utf8::CharTable chars {};
        for (std::size_t b = 0; b < chars.size(); ++b)
            chars[b] = cp1251::ToUnicode((unsigned char)b);
        return chars;
    }
    std::size_t sizeBefore() const override { return turn_.size; }
    std::size_t sizeAfter() const override { return turn_.turnedSize; }
    void forward(char* data) const noexcept override { utf8::TurnInPlace(data, turn_, table_); }
    void back(char* data) const noexcept override { utf8::TurnBackInPlace(data, turn_, chars_); }

private:
    utf8::InPlaceTurn turn_;
    const utf8::ByteTable& table_;
    utf8::CharTable chars_;
};

// Hands the file's bytes [0, size) to `visit(at, bytes)` a piece at a
// time, and each time how far the look has come to `progress`; false when a
// read failed, the file ended early, or `visit` returned false.
template<typename Visit>
bool ForEachFilePiece(int descriptor, std::int64_t size, WorkProgress& progress, Visit visit)
{
    std::string piece(
        std::min<std::size_t>(ScanPiece, std::size_t(std::max<std::int64_t>(size, 0))), '\0');
    for (std::int64_t at = 0; at < size;) {
        const ssize_t got = ::pread(
            descriptor, piece.data(), std::min<std::size_t>(piece.size(), size - at), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !visit(at, std::string_view(piece.data(), std::size_t(got))))
            return false;
        at += got;
        progress.report(at, size);
    }
    return true;
}

// Whether `held` is the text of the file's bytes [0, size) as a load makes
// it, CR LF and a lone CR each one '\n': whatever was edited meanwhile has
// been taken back. Tells `progress`, which throws WorkCancelled once
// cancelled.
bool HoldsFileText(
    int descriptor, const TextBuffer& held, std::int64_t size, WorkProgress& progress)
{
    std::string turned;
    std::string scratch;
    Position matched = 0;  // bytes of the held text matched so far
    bool afterCr = false;  // the last byte read was a CR, which a LF may follow
    const bool read =
        ForEachFilePiece(descriptor, size, progress, [&](std::int64_t, std::string_view bytes) {
            if (afterCr && bytes.front() == '\n')
                bytes.remove_prefix(1);
            afterCr = false;
            if (bytes.find('\r') != std::string_view::npos) {
                turned.clear();
                for (std::size_t i = 0; i < bytes.size();) {
                    const std::size_t cr = std::min(bytes.find('\r', i), bytes.size());
                    turned.append(bytes.substr(i, cr - i));
                    if (cr == bytes.size())
                        break;
                    turned += '\n';
                    i = cr + 1;
                    if (i == bytes.size())
                        afterCr = true;
                    else if (bytes[i] == '\n')
                        ++i;
                }
                bytes = turned;
            }
            if (held.view(matched, Position(bytes.size()), scratch) != bytes)
                return false;
            matched += Position(bytes.size());
            return true;
        });
    return read && matched == held.size();
}

// The turn of `held`, when it keeps little; nothing otherwise. Tells
// `progress`, which throws WorkCancelled once cancelled.
std::optional<utf8::InPlaceTurn> PlanInPlace(const TextBuffer& held, WorkProgress& progress)
{
    const Position size = held.size();
    const auto goOn = [&](std::size_t done) {
        if (progress.cancelled())
            return false;
        try {
            progress.report(std::int64_t(done), size);
        } catch (const WorkCancelled&) {
            return false;
        }
        if (const int ms = TurnPauseMs.load(std::memory_order_relaxed))
            ::usleep(useconds_t(ms) * 1000);
        return true;
    };
    std::optional<utf8::InPlaceTurn> turn = utf8::PlanTurn(held.beforeGap(), held.afterGap(),
        cp1251::UnicodeToByte(), Utf8Rewrite::Characters(),
        MostKeptBytes / sizeof(utf8::InPlaceTurn::Kept), TurnPartSize, goOn);
    progress.checkCancel();
    return turn;
}

// Where the file's bytes [0, size) are those the pane holds and ASCII but for
// a few runs of characters of several bytes: those runs, each with its text
// in Windows-1251, and how many of their characters became "?". Nothing when
// they are not, or the file cannot be read: the whole text is made then,
// which tells why.
struct FewPlaces {
    std::vector<TextDocument::Replacement> places;
    std::size_t missing = 0;
};
std::optional<FewPlaces> FindFewPlaces(
    int descriptor, const TextBuffer& held, std::int64_t size, WorkProgress& progress)
{
    // A file with CR has other bytes or fewer than the pane.
    if (size < FewPlacesFrom || held.size() != size)
        return std::nullopt;
    FewPlaces found;
    std::size_t placeBytes = 0;
    utf8::TextCheck check;
    std::string scratch;
    const bool read =
        ForEachFilePiece(descriptor, size, progress, [&](std::int64_t at, std::string_view bytes) {
            if (held.view(at, Position(bytes.size()), scratch) != bytes)
                return false;
            check.add(bytes);
            // In text of well-formed UTF-8, a run of bytes of 0x80 and up is a
            // run of whole characters of several bytes.
            const auto high = [&](std::size_t i) {
                return static_cast<unsigned char>(bytes[i]) >= 0x80;
            };
            for (std::size_t i = 0; i < bytes.size();) {
                if (!high(i)) {
                    // ASCII eight bytes at a time while it lasts.
                    std::uint64_t word = 0;
                    while (i + 8 <= bytes.size()
                        && (std::memcpy(&word, bytes.data() + i, 8), (word & AllHigh) == 0))
                        i += 8;
                    while (i < bytes.size() && !high(i))
                        ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < bytes.size() && high(end))
                    ++end;
                const std::int64_t pos = at + std::int64_t(i);
                std::vector<TextDocument::Replacement>& places = found.places;
                // A run that the last piece cut off goes on.
                if (!places.empty()
                    && places.back().pos + Position(places.back().removed.size()) == pos)
                    places.back().removed.append(bytes.substr(i, end - i));
                else if (places.size() < MostPlaces)
                    places.push_back({pos, std::string(bytes.substr(i, end - i)), {}});
                else
                    return false;
                placeBytes += end - i;
                if (placeBytes > MostPlaceBytes)
                    return false;
                i = end;
            }
            return true;
        });
    if (!read || check.kind() != utf8::Kind::MultiByte)
        return std::nullopt;
    const utf8::ByteTable& table = cp1251::UnicodeToByte();
    for (TextDocument::Replacement& place : found.places) {
        place.inserted.resize(place.removed.size());
        place.inserted.resize(utf8::ToSingleByte(
            place.removed, table, place.inserted.data(), place.pos == 0, found.missing));
    }
    return found;
}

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
    offeredAt_ = pane_.document().changeCount();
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
    std::optional<FewPlaces> few;
    std::optional<utf8::InPlaceTurn> inPlace;
    std::size_t missing = 0;
    // The pane holds the file's bytes as loaded from the file as it still
    // is, unchanged since; or else, should its text be theirs again, a look
    // at the file tells.
    const bool asLoaded = pane_.document().changeCount() == offeredAt_;
    const bool ended =
        RunLongWork(window(), {ConvertingText + file_.shown(), {}}, [&](WorkProgress& progress) {
            few = FindFewPlaces(file.descriptor(), pane_.document().text(), stamp_.size, progress);
            if (few && StampOf(file.descriptor()) == stamp_)
                return;
            few.reset();
            // Turned where it lies: the text is never held twice, and undo
            // turns it back.
            const TextBuffer& held = pane_.document().text();
            if (asLoaded || HoldsFileText(file.descriptor(), held, stamp_.size, progress)) {
                inPlace = PlanInPlace(held, progress);
                if (inPlace)
                    return;
            }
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
    if (few) {
        pane_.document().replacePlaces(
            std::move(few->places), pane_.anchorPosition(), pane_.caretPosition());
        // As after a whole new text: the caret at its start.
        pane_.setSelection(0, 0);
        return Converted {few->missing};
    }
    if (inPlace) {
        const std::size_t turnedMissing = inPlace->missing;
        pane_.document().rewriteWhole(std::make_shared<Utf8Rewrite>(std::move(*inPlace)),
            pane_.anchorPosition(), pane_.caretPosition());
        pane_.setSelection(0, 0);
        return Converted {turnedMissing};
    }
    if (!text)
        return Converted {};
    pane_.replaceText(std::move(*text));
    return Converted {missing};
}

void Utf8Bar::SetTurnPauseForTests(int milliseconds)
{
    TurnPauseMs.store(milliseconds);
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
