// External invoice data: reading and checking a file, its statements, the import window and the
// window that lists a file's faults.
#include "qx/invoice/ExtData.h"
#include "qx/FileUtil.h"
#include "qx/ui/AreaWindow.h"

#include "qx/Gbk.h"
#include "qx/TempDir.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/ChangedPages.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QCoreApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QVBoxLayout>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <strings.h>
#include <utility>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// A file of invoice rows nests a handful of levels; anything far deeper is no such file.
constexpr int kMaxNesting = 64;

// An element of a file of invoice rows has some thirty attributes; the XML reader's check for a
// repeated attribute takes time with the square of their number, so an element with far more is
// refused before the reader sees it. A bound of the reader, like the nesting: the file may well be
// correct XML, so it is refused as having too many, at the line where the element begins.
constexpr int kMaxAttributes = 256;

// The writing hands its changed pages to the file every this many turns of the window's loop.
constexpr int kRowsPerPageWrite = 4;

// Line ends as XML counts them: LF, CR LF and a CR alone each end one line (a CR LF cut by the
// end of a piece still counts once).
struct LineEnds {
    int lines = 0;
    bool afterCr = false;
    void see(char c) {
        if (c == '\r') ++lines;
        else if (c == '\n' && !afterCr) ++lines;
        afterCr = c == '\r';
    }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The bytes of UTF-8 that continue a character: a character is counted at its first byte.
bool continues(char c) { return (uchar(c) & 0xC0) == 0x80; }

// The file's text a piece at a time, as UTF-8: read up to the first zero byte and never past the
// size bound, decoded from GBK once (a character cut by the end of a piece is decoded with the
// next), blank lines before the declaration skipped and counted. A fault (the file cannot be read,
// grew past the bound, holds bytes that are not GBK) ends the pieces, the text before it handed
// out first.
class Pieces {
public:
    Pieces(QIODevice &file, qint64 pieceBytes, qint64 maxBytes, const QString &name)
        : file_(file), pieceBytes_(std::max<qint64>(1, pieceBytes)), maxBytes_(maxBytes), name_(name),
          cd_(iconv_open("UTF-8", "GBK")) {}
    ~Pieces() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Pieces(const Pieces &) = delete;
    Pieces &operator=(const Pieces &) = delete;

    // The next piece's text into `text`; false once the file has nothing more (or at a fault).
    bool next(QByteArray &text) {
        text.clear();
        if (ended_) return false;
        // The piece's bytes go to a buffer kept from piece to piece, after the start of a
        // character the last piece cut.
        const qsizetype kept = held_;
        bytes_.resize(kept + pieceBytes_);
        const qint64 got = file_.read(bytes_.data() + kept, std::min(pieceBytes_, maxBytes_ + 1 - read_));
        if (got < 0) return stop(QStringLiteral("外部资料文件无法读取！"));
        read_ += got;
        if (read_ > maxBytes_) return stop(gbk::fileTooLargeMessage(name_, maxBytes_, gbk::FileUse::Import));
        qsizetype size = kept + qsizetype(got);
        const qsizetype zero = QByteArrayView(bytes_.constData() + kept, got).indexOf('\0');
        if (zero >= 0) size = kept + zero;
        if (got == 0 || zero >= 0) ended_ = true;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return stop(QStringLiteral("外部资料文件无法读取！"));

        // Straight into the text's own storage: a GBK character is at most three bytes of UTF-8,
        // also one of a single byte (0x80, the euro sign). ASCII is copied as it is, with its line
        // ends counted; the characters of two bytes between go through the converter (their
        // second byte is never a line end). A character the piece cuts is held for the next one;
        // at the end of the file it is a fault, as is any byte sequence that is not GBK.
        text.resize(size * 3 + 4);
        char *const end = bytes_.data() + size;
        char *src = bytes_.data();
        char *dst = text.data();
        bool bad = false, cut = false;
        while (src < end && !bad && !cut) {
            char *const ascii = src;
            while (src < end && uchar(*src) < 0x80) lines_.see(*src++);
            std::memcpy(dst, ascii, size_t(src - ascii));
            dst += src - ascii;
            char *wide = src;
            while (src < end && uchar(*src) >= 0x80) src += uchar(*src) == 0x80 || uchar(*src) == 0xFF ? 1 : 2;
            src = std::min(src, end);
            size_t wideLeft = size_t(src - wide);
            size_t dstLeft = size_t(text.data() + text.size() - dst);
            if (wideLeft > 0 && iconv(cd_, &wide, &wideLeft, &dst, &dstLeft) == size_t(-1)) {
                if (errno == EINVAL && src == end && !ended_) cut = true;
                else bad = true;
                src = wide;
            }
        }
        held_ = cut ? qsizetype(end - src) : 0;
        if (cut) std::memmove(bytes_.data(), src, size_t(held_));
        text.truncate(dst - text.data());
        if (!started_) {
            qsizetype blanks = 0;
            while (blanks < text.size() && isBlank(text[blanks])) blanks_.see(text[blanks++]);
            blankLines = blanks_.lines;
            text.remove(0, blanks);
            started_ = !text.isEmpty();
        }
        if (bad) {
            stop(gbk::notGbkMessage(name_, lines_.lines + 1, gbk::FileUse::Import));
            return false;
        }
        return !(ended_ && text.isEmpty());
    }

    qint64 bytesRead() const { return read_; }
    QString fault;       // the message of a fault that ended the pieces
    int blankLines = 0;  // the line ends skipped before the declaration

private:
    bool stop(const QString &message) {
        fault = message;
        ended_ = true;
        return false;
    }
    QIODevice &file_;
    const qint64 pieceBytes_;
    const qint64 maxBytes_;
    const QString name_;
    iconv_t cd_;
    QByteArray bytes_;    // the piece's bytes
    qsizetype held_ = 0;  // the start of a character the last piece cut, at the start of bytes_
    qint64 read_ = 0;
    LineEnds lines_;   // in the bytes decoded so far
    LineEnds blanks_;  // in the blanks skipped before the declaration
    bool ended_ = false;
    bool started_ = false;
};

const QString kNotXml = QStringLiteral("外部资料文件不是正确的XML文件：");

QString lineName(int line) { return QStringLiteral("第%1行").arg(line); }

QString tooManyAttributes(int line) {
    return QStringLiteral("外部资料文件第%1行的元素属性超过%2个，不能导入！").arg(line).arg(kMaxAttributes);
}

QString valueTooLong(int line) {
    return QStringLiteral("外部资料文件第%1行的值超过%2个字符，不能导入！").arg(line).arg(TCSH_KPSJ::MaxValueChars);
}

// Whether a reference in a value, written between "&" and ";", is one XML reads: one of its five
// entities, or a character reference to a character XML allows.
class Reference {
public:
    void start() {
        name_.clear();
        code_ = 0;
        digits_ = 0;
        numeric_ = hex_ = false;
    }
    void add(char c) {
        if (name_.isEmpty() && !numeric_ && c == '#') {
            numeric_ = true;
        } else if (numeric_ && !hex_ && digits_ == 0 && c == 'x') {
            hex_ = true;
        } else if (numeric_) {
            const int digit = c >= '0' && c <= '9'                 ? c - '0'
                              : hex_ && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                              : hex_ && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                                   : -1;
            if (digit < 0) code_ = -1;
            else if (code_ >= 0) code_ = std::min<qint64>(code_ * (hex_ ? 16 : 10) + digit, 0x110000);
            ++digits_;
        } else if (name_.size() < 5) {
            name_ += c;
        } else {
            name_ += '?';  // longer than any of the five
        }
    }
    bool known() const {
        if (!numeric_)
            return name_ == "amp" || name_ == "lt" || name_ == "gt" || name_ == "quot" || name_ == "apos";
        const qint64 c = code_;
        return digits_ > 0 && (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF));
    }

private:
    QByteArray name_;
    qint64 code_ = 0;
    int digits_ = 0;
    bool numeric_ = false, hex_ = false;
};

// How many bytes at the end of `text` may begin `sequence` (the longest end of it that is a
// start of the sequence, shorter than the sequence): what a check of a piece at a time carries
// into the next piece so that the sequence is seen whole wherever the pieces fall.
qsizetype startOfSequence(QByteArrayView text, QByteArrayView sequence) {
    for (qsizetype n = std::min(text.size(), sequence.size() - 1); n > 0; --n)
        if (text.last(n) == sequence.first(n)) return n;
    return 0;
}

// Looks at the text (UTF-8) before the XML reader gets it, and holds back what the reader would
// take badly or slowly:
// - a declaration (a document type declaration has no place in this data): the text ends where
//   it begins;
// - a start tag waits whole (its attributes are bounded); one with more attributes than
//   kMaxAttributes or a value holding more than MaxValueChars characters (a reference is the one
//   character it stands for) ends the text so that a fault earlier in the tag is still the
//   reader's to find: the first fault in the file wins, wherever the pieces fall. The text then
//   ends just after the tag's first fault when the tag has one (a value without quotes, text
//   after a value, a name without "=", a "<" or an unknown reference in a value), else closed
//   after its last whole attribute;
// - a comment, processing instruction or CDATA section a piece ends in the middle of: a short one
//   waits for the rest (the reader would read it again from its start with every piece); a long
//   one goes to the reader in pieces, each closed where its piece ends and opened again before
//   the rest. Comments and instructions carry nothing the import reads, and CDATA sections that
//   follow each other are the same text; a cut never falls after the construct's closing
//   character, inside a line end or inside a character, so the reader finds the same faults on
//   the same lines;
// - text that ends in "]" or "]]": those bytes wait for the next piece, so that the reader gets a
//   "]]>" in text whole and refuses it wherever the pieces fall;
// - a construct the file ends in (an end tag too) is named on the line where it begins; a file
//   whose last line ends in a CR alone gets the LF that makes the reader count that line end.
class MarkupGate {
public:
    explicit MarkupGate(const int &lineOffset) : lineOffset_(lineOffset) {}

    // The text that may go to the reader now, of what was held back and `piece`; `last`: no piece
    // follows. After a fault (`fault` set) nothing more.
    QByteArray pass(const QByteArray &piece, bool last) {
        if (!fault.isEmpty()) return {};
        held_ += piece;  // grows in place: a construct is not copied again with every piece
        QByteArray text = std::exchange(held_, QByteArray());
        for (qsizetype i = scanned_; i < text.size() && fault.isEmpty(); ++i) {
            i = plainRun(text, i);
            if (i < text.size()) step(text, i);
        }
        // Inside a start tag, a comment, a processing instruction, a CDATA section or just after
        // "<": the construct waits for the rest, or goes on in pieces when it is long.
        const bool waits = state_ == State::Open || state_ == State::Bang || state_ == State::Comment ||
                           state_ == State::CData || state_ == State::PiTarget || state_ == State::Pi ||
                           state_ == State::Tag || state_ == State::Quoted;
        if (fault.isEmpty() && last && (waits || state_ == State::EndTag))
            stop(kNotXml + lineName(markLine_ + 1 + lineOffset_), markAt_);
        if (!fault.isEmpty()) {
            text.truncate(cutAt_);
            return text + closing_;
        }
        scanned_ = 0;
        if (!last && waits) {
            const qsizetype cut = splitAt(text);
            if (cut > 0) {
                held_ = opener_ + text.mid(cut);
                text.truncate(cut);
                text += state_ == State::Comment ? "-->" : state_ == State::CData ? "]]>" : "?>";
                bodyFromMark_ = opener_.size();
            } else if (markAt_ == 0) {
                held_ = std::move(text);
                text = QByteArray();
            } else {
                held_ = text.mid(markAt_);
                text.truncate(markAt_);
            }
            scanned_ = held_.size();
        } else if (!last && state_ == State::Text) {
            // The reader finds "]]>" in text only when it is given whole: a tail that may begin
            // it waits for the next piece (it was looked at: a "]" changes nothing here).
            const qsizetype tail = startOfSequence(text, "]]>");
            held_ = text.right(tail);
            text.chop(tail);
            scanned_ = held_.size();
        }
        markAt_ = 0;
        if (!text.isEmpty()) endsInCr_ = text.back() == '\r';
        if (last && endsInCr_) text += '\n';
        return text;
    }

    QString fault;  // what the file holds that the reader must not get, in the operator's words

private:
    enum class State { Text, Open, Bang, Comment, CData, PiTarget, Pi, EndTag, Tag, Quoted };
    // Where a start tag is, as XML writes one: its name, a blank, an attribute's name, blanks
    // before its "=", after it, its value, just after the value, and "/" before the closing ">".
    enum class TagPart { Name, Blank, AttributeName, BeforeEquals, AfterEquals, Value, AfterValue, Slash };

    // Where a long comment, instruction or CDATA section held in `text` is cut (its body up to
    // there goes to the reader); 0: it waits whole.
    qsizetype splitAt(const QByteArray &text) const {
        if (state_ != State::Comment && state_ != State::CData && state_ != State::Pi) return 0;
        if (text.size() - markAt_ <= TCSH_KPSJ::MaxValueChars) return 0;
        const char closing = state_ == State::Comment ? '-' : state_ == State::CData ? ']' : '?';
        const qsizetype body = markAt_ + bodyFromMark_;
        qsizetype cut = text.size();
        while (cut > body && cut < text.size() && continues(text[cut])) --cut;
        while (cut > body && (text[cut - 1] == closing || text[cut - 1] == '\r')) --cut;
        return cut > body ? cut : 0;
    }

    void stop(const QString &message, qsizetype cutAt) {
        fault = message;
        cutAt_ = cutAt;
    }
    // A bound passed in the start tag being read: the reader gets the tag up to its first fault,
    // or up to its last whole attribute.
    void stopInTag(const QString &message) {
        if (faultFromMark_ >= 0) return stop(message, markAt_ + faultFromMark_ + 1);
        if (keptFromMark_ < 0) return stop(message, markAt_);
        stop(message, markAt_ + keptFromMark_);
        closing_ = QByteArrayLiteral(">");
    }
    // The first fault of the start tag being read, at `i`.
    void tagFault(qsizetype i) {
        if (faultFromMark_ < 0) faultFromMark_ = i - markAt_;
    }
    // The start tag's form, as the reader will check it: only its first fault is of interest.
    void tagForm(char c, qsizetype i) {
        if (faultFromMark_ >= 0) return;
        const bool blank = isBlank(c);
        switch (part_) {
        case TagPart::Name:
            if (blank) part_ = TagPart::Blank;
            else if (c == '/') part_ = TagPart::Slash;
            else if (c == '=' || c == '"' || c == '\'' || c == '<') tagFault(i);
            break;
        case TagPart::Blank:
            if (c == '/') part_ = TagPart::Slash;
            else if (c == '=' || c == '"' || c == '\'' || c == '<') tagFault(i);
            else if (!blank) part_ = TagPart::AttributeName;
            break;
        case TagPart::AttributeName:
            if (blank) part_ = TagPart::BeforeEquals;
            else if (c == '=') part_ = TagPart::AfterEquals;
            else if (c == '/' || c == '"' || c == '\'' || c == '<' || c == '>') tagFault(i);
            break;
        case TagPart::BeforeEquals:
            if (c == '=') part_ = TagPart::AfterEquals;
            else if (!blank) tagFault(i);
            break;
        case TagPart::AfterEquals:
            if (c == '"' || c == '\'') part_ = TagPart::Value;
            else if (!blank) tagFault(i);
            break;
        case TagPart::Value:
            break;
        case TagPart::AfterValue:
            if (blank) part_ = TagPart::Blank;
            else if (c == '/') part_ = TagPart::Slash;
            else if (c != '>') tagFault(i);
            break;
        case TagPart::Slash:
            if (c != '>') tagFault(i);
            break;
        }
    }

    // Past a run of bytes from `i` that change nothing but what step() would count of them
    // (characters of a value, the last two characters of a comment, instruction or CDATA
    // section): where step() must look next. A line end, and a value's character past its
    // bound, are always step()'s.
    qsizetype plainRun(const QByteArray &text, qsizetype i) {
        const char *const data = text.constData();
        const qsizetype size = text.size();
        qsizetype j = i;
        switch (state_) {
        case State::Text:
            while (j < size && data[j] != '<' && data[j] != '\r' && data[j] != '\n') ++j;
            break;
        case State::EndTag:
            while (j < size && data[j] != '>' && data[j] != '\r' && data[j] != '\n') ++j;
            break;
        case State::Quoted: {
            if (inReference_) return i;
            int chars = valueChars_;
            for (; j < size; ++j) {
                const char c = data[j];
                if (c == quote_ || c == '&' || c == '<' || c == '\r' || c == '\n') break;
                if (!continues(c)) {
                    if (chars == TCSH_KPSJ::MaxValueChars) break;
                    ++chars;
                }
            }
            valueChars_ = chars;
            break;
        }
        case State::Comment:
        case State::CData:
        case State::Pi: {
            const char closing = state_ == State::Comment ? '-' : state_ == State::CData ? ']' : '?';
            while (j < size && data[j] != closing && data[j] != '>' && data[j] != '\r' && data[j] != '\n') ++j;
            if (j - i >= 2) prev_ = data[j - 2];
            else if (j - i == 1) prev_ = last_;
            if (j > i) last_ = data[j - 1];
            break;
        }
        default:
            break;
        }
        if (j > i) line_.afterCr = false;
        return j;
    }

    void step(const QByteArray &text, qsizetype i) {
        const char c = text[i];
        switch (state_) {
        case State::Text:
            if (c == '<') {
                state_ = State::Open;
                markAt_ = i;
                markLine_ = line_.lines;
            }
            break;
        case State::Open:
            if (c == '!') {
                state_ = State::Bang;
                bang_.clear();
            } else if (c == '?') {
                state_ = State::PiTarget;
                opener_ = QByteArrayLiteral("<?");
                nameChars_ = 0;
                last_ = 0;
            } else if (c == '/') {
                state_ = State::EndTag;
            } else {
                state_ = State::Tag;
                part_ = TagPart::Name;
                attributes_ = 0;
                keptFromMark_ = faultFromMark_ = -1;
                tagForm(c, i);
            }
            break;
        case State::Bang:
            bang_ += c;
            if (bang_ == "--") {
                state_ = State::Comment;
                opener_ = QByteArrayLiteral("<!--");
                bodyFromMark_ = i + 1 - markAt_;
                last_ = prev_ = 0;
            } else if (bang_ == "[CDATA[") {
                state_ = State::CData;
                opener_ = QByteArrayLiteral("<![CDATA[");
                bodyFromMark_ = i + 1 - markAt_;
                last_ = prev_ = 0;
            } else if (!QByteArrayView("--").startsWith(bang_) && !QByteArrayView("[CDATA[").startsWith(bang_)) {
                // A document type declaration, or a declaration XML has nowhere in a document.
                stop(kNotXml + lineName(markLine_ + 1 + lineOffset_), markAt_);
            }
            break;
        case State::Comment:
        case State::CData:
            if (c == '>' && last_ == prev_ && last_ == (state_ == State::Comment ? '-' : ']')) state_ = State::Text;
            prev_ = last_;
            last_ = c;
            break;
        case State::PiTarget:
            // The instruction's name (at most MaxValueChars characters), then its body after a blank.
            if (isBlank(c)) {
                state_ = State::Pi;
                opener_ += ' ';
                bodyFromMark_ = i + 1 - markAt_;
            } else if (c == '?') {
                state_ = State::Pi;
                bodyFromMark_ = i - markAt_;
            } else if (!continues(c) && ++nameChars_ > TCSH_KPSJ::MaxValueChars) {
                stop(valueTooLong(markLine_ + 1 + lineOffset_), i);
            } else {
                opener_ += c;
            }
            last_ = c;
            break;
        case State::Pi:
            if (c == '>' && last_ == '?') state_ = State::Text;
            last_ = c;
            break;
        case State::EndTag:
            if (c == '>') state_ = State::Text;
            break;
        case State::Tag:
            tagForm(c, i);
            if (c == '>') {
                state_ = State::Text;
            } else if (c == '"' || c == '\'') {
                state_ = State::Quoted;
                quote_ = c;
                valueChars_ = 0;
                valueLine_ = line_.lines;
                inReference_ = false;
            } else if (c == '=' && ++attributes_ > kMaxAttributes) {
                stopInTag(tooManyAttributes(markLine_ + 1 + lineOffset_));
            } else if (keptFromMark_ < 0 && isBlank(c)) {
                keptFromMark_ = i - markAt_;  // the end of the element's name
            }
            break;
        case State::Quoted:
            if (inReference_) {
                // The one character it stands for is counted at its "&"; a reference is as long
                // as a value may be at most.
                if (c == ';') {
                    inReference_ = false;
                    if (!reference_.known()) tagFault(i);
                    break;
                }
                if (c == quote_ || c == '&' || c == '<' || isBlank(c)) {
                    inReference_ = false;
                    tagFault(i);
                } else {
                    reference_.add(c);
                    if (!continues(c) && ++referenceChars_ > TCSH_KPSJ::MaxValueChars)
                        stopInTag(valueTooLong(valueLine_ + 1 + lineOffset_));
                    break;
                }
            }
            if (c == quote_) {
                state_ = State::Tag;
                part_ = TagPart::AfterValue;
                keptFromMark_ = i + 1 - markAt_;
            } else if (continues(c) || (c == '\n' && line_.afterCr)) {
                // The rest of a character, or the LF of a CR LF: the value holds one line end.
            } else if (++valueChars_ > TCSH_KPSJ::MaxValueChars) {
                stopInTag(valueTooLong(valueLine_ + 1 + lineOffset_));
            } else if (c == '<') {
                tagFault(i);
            } else if (c == '&') {
                inReference_ = true;
                referenceChars_ = 0;
                reference_.start();
            }
            break;
        }
        line_.see(c);
    }

    const int &lineOffset_;
    State state_ = State::Text;
    TagPart part_ = TagPart::Name;
    QByteArray held_;
    qsizetype scanned_ = 0;  // how much of held_ was looked at already
    qsizetype markAt_ = 0;   // where the construct being read began in the text being passed
    qsizetype cutAt_ = 0;    // where the text ends at a fault
    QByteArray closing_;     // what closes it there
    qsizetype keptFromMark_ = -1;   // where the start tag's name or its last whole attribute ends, from markAt_
    qsizetype faultFromMark_ = -1;  // where the start tag's first fault is, from markAt_
    qsizetype bodyFromMark_ = 0;  // where the body of a comment, instruction or CDATA section begins, from markAt_
    QByteArray opener_;           // what opens that construct again after a cut
    int markLine_ = 0;
    LineEnds line_;
    QByteArray bang_;
    int attributes_ = 0, nameChars_ = 0;
    int valueChars_ = 0, valueLine_ = 0, referenceChars_ = 0;
    bool inReference_ = false, endsInCr_ = false;
    Reference reference_;
    char quote_ = 0, last_ = 0, prev_ = 0;
};

// The largest amount the file may give, and any product or sum of amounts may reach, in 1/10000
// yuan (a trillion yuan): checked before amounts are multiplied or added, so that nothing wraps.
constexpr qint64 kMaxAmountUnits = 1000000000000LL * Money::Scale;

bool inRange(Money m) { return m.units >= -kMaxAmountUnits && m.units <= kMaxAmountUnits; }

// Whether the product of two amounts stays in range (computed wide, before the product is taken).
bool productInRange(Money a, Money b) {
    const __int128 p = static_cast<__int128>(a.units) * b.units / Money::Scale;
    return p >= -kMaxAmountUnits && p <= kMaxAmountUnits;
}

// Adds `m` to `sum`; false (sum untouched) when the sum would leave the range.
bool addInRange(Money &sum, Money m) {
    qint64 r = 0;
    if (__builtin_add_overflow(sum.units, m.units, &r) || !inRange(Money::fromUnits(r))) return false;
    sum = Money::fromUnits(r);
    return true;
}

const QString kOutOfRange = QStringLiteral("的金额超出允许范围（绝对值不超过1万亿元）！");

const QString kMainInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINFO(CIMI_FILECODE,CIMI_PAYNAME,CIMI_PAYCODE,CIMI_TOTAL,CIMI_REPLACETOTAL,"
    "CIMI_FREIGHTBATCH,CIMI_ARRIVELEAVEDATE,CIMI_BILLNO,CIMI_STARTADDRESS,CIMI_UNLOADADDRESS,CIMI_TARGETADDRESS,"
    "CIMI_SUMFORGMONEY,CIMI_EXCHANGERATE,CIMI_SUMRMB,CIMI_MEMO,ZBTAX_DATE,IFUSED,CIMI_PAYBANK,CIMI_PAYACCOUNT,"
    "CIMI_MONEYTYPE,CIMI_PAYTYPE,CIMI_HOUSEADDR,CIMI_TAXTOTAL,CIMI_TAXBIT,CIMI_REPRTPNAME,CIMI_REPRTPCODE,"
    "CIMI_REPRTPTYPE,CIMI_TAXID,CIMI_RECVNAME,CIMI_RECVCODE) values(:CIMI_FILECODE,:CIMI_PAYNAME,:CIMI_PAYCODE,"
    ":CIMI_TOTAL,:CIMI_REPLACETOTAL,:CIMI_FREIGHTBATCH,:CIMI_ARRIVELEAVEDATE,:CIMI_BILLNO,:CIMI_STARTADDRESS,"
    ":CIMI_UNLOADADDRESS,:CIMI_TARGETADDRESS,:CIMI_SUMFORGMONEY,:CIMI_EXCHANGERATE,:CIMI_SUMRMB,:CIMI_MEMO,"
    ":ZBTAX_DATE,'0',:CIMI_PAYBANK,:CIMI_PAYACCOUNT,:CIMI_MONEYTYPE,:CIMI_PAYTYPE,:CIMI_HOUSEADDR,:CIMI_TAXTOTAL,"
    ":CIMI_TAXBIT,:CIMI_REPRTPNAME,:CIMI_REPRTPCODE,:CIMI_REPRTPTYPE,:CIMI_TAXID,:CIMI_RECVNAME,:CIMI_RECVCODE)");
const QString kItemInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINFO_ITEM(CIMI_FILECODE,CIMII_FOOTITEM,CIMII_UNIT,CIMII_PRICE,CIMII_NUM,"
    "ZBTAX_DATE,CIMII_PAYLIMIT,CIMII_RECVTIME,CIMII_FOOTSUMRMB) values(:CIMI_FILECODE,:CIMII_FOOTITEM,:CIMII_UNIT,"
    ":CIMII_PRICE,:CIMII_NUM,:ZBTAX_DATE,:CIMII_PAYLIMIT,:CIMII_RECVTIME,:CIMII_FOOTSUMRMB)");
const QString kRepInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINF_REPITEM(CIMI_FILECODE,CIMIR_REPITEM,CIMIR_UNIT,CIMIR_PRICE,CIMIR_NUM,"
    "ZBTAX_DATE) values(:CIMI_FILECODE,:CIMIR_REPITEM,:CIMIR_UNIT,:CIMIR_PRICE,:CIMIR_NUM,:ZBTAX_DATE)");

}  // namespace

namespace {
// Past the value that begins at `at` (its length, then its bytes); `length` receives its length.
size_t skipValue(const std::string &values, size_t at, size_t &length) {
    length = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = static_cast<unsigned char>(values[at++]);
        length |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    return at + length;
}

}  // namespace

// ---------------------------------------------------------------- ExtRows

const std::vector<const char *> &ExtRows::fields(Kind kind) {
    static const std::vector<const char *> record = {
        "FKFMC",  "FKFNSRSBH", "JSXMJEXJ", "DDXMJEXJ", "HANGCI", "DLGRQ",  "TDH",    "QYD",
        "XHG",    "DDD",       "HJJE_WBXX", "HL",      "HJJE_RMBXX", "REMAKR", "REMARK", "KHYHMC",
        "KHYHZH", "BZ",        "FKFS",     "FWDZ",     "SKHJ",   "SL",     "DLDWMC", "DKDWSBH",
        "CZDWXZ", "WSPZBH",    "SKFMC",    "SKFNSRSBH"};
    static const std::vector<const char *> settle = {"JSXM", "DW", "DJ", "SL", "SFBZ", "SFSJ", "JE"};
    static const std::vector<const char *> collected = {"DDXM", "DW", "DJ", "SL"};
    return kind == Kind::Record ? record : kind == Kind::Settle ? settle : collected;
}

bool ExtRows::sameName(QStringView name, const char *ascii) {
    const qsizetype n = qsizetype(std::strlen(ascii));
    if (name.size() != n) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < n; ++i)
        if (lower(name[i].unicode()) != lower(char16_t(ascii[i]))) return false;
    return true;
}

bool ExtRows::kindOf(QStringView name, Kind &kind) {
    if (sameName(name, "MainRow")) kind = Kind::Record;
    else if (sameName(name, "JSXMRow")) kind = Kind::Settle;
    else if (sameName(name, "DDXMRow")) kind = Kind::Collected;
    else return false;
    return true;
}

void ExtRows::clear() {
    // The buffers' memory goes too: a cleared reader holds nothing of the file.
    std::vector<Row>().swap(rows_);
    std::string().swap(values_);
    std::string().swap(scratch_);
    info_ = false;
}

int ExtRows::add(Kind kind, const QXmlStreamAttributes &attributes) {
    const std::vector<const char *> &names = fields(kind);
    // The value of each field: the first attribute of its name.
    constexpr size_t kMostFields = 32;
    QStringView found[kMostFields];
    bool given[kMostFields] = {};
    for (const QXmlStreamAttribute &a : attributes) {
        const QStringView name = a.qualifiedName();
        for (size_t f = 0; f < names.size(); ++f)
            if (!given[f] && sameName(name, names[f])) {
                found[f] = a.value();
                given[f] = true;
                break;
            }
    }
    const int index = int(rows_.size());
    rows_.push_back({quint32(values_.size()), quint32(index + 1), kind});
    static QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (size_t f = 0; f < names.size(); ++f) {
        scratch_.resize(size_t(found[f].size()) * 3);
        char *const end = utf8.appendToBuffer(scratch_.data(), found[f]);
        size_t length = size_t(end - scratch_.data());
        do {
            values_ += char((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
            length >>= 7;
        } while (length > 0);
        values_.append(scratch_.data(), size_t(end - scratch_.data()));
    }
    return index;
}

void ExtRows::close(int row) { rows_[size_t(row)].end = quint32(rows_.size()); }

std::vector<int> ExtRows::below(int node, Kind kind) const {
    std::vector<int> found;
    const int to = node == Info ? size() : int(rows_[size_t(node)].end);
    for (int r = node == Info ? 0 : node + 1; r < to; ++r)
        if (rows_[size_t(r)].kind == kind) found.push_back(r);
    return found;
}

QString ExtRows::value(int row, const char *name) const {
    const Row &r = rows_[size_t(row)];
    const std::vector<const char *> &names = fields(r.kind);
    size_t at = r.values, length = 0;
    for (const char *field : names) {
        const size_t next = skipValue(values_, at, length);
        if (strcasecmp(field, name) == 0) return QString::fromUtf8(values_.data() + next - length, qsizetype(length));
        at = next;
    }
    return {};
}


// ---------------------------------------------------------------- TCSH_KPSJ

ImportWork &importWork() {
    static ImportWork work;
    return work;
}

TCSH_KPSJ::TCSH_KPSJ(const QString &filePath, const QString &taxpayerId, db::Connection &conn)
    : TaxpayerId(taxpayerId), Connection(&conn), ImportTime(TInvoiceCommonClass::now()) {
    const QFileInfo info(filePath);
    FileName = info.fileName().toUpper();
    WorkFolder = info.absolutePath() + QLatin1Char('/');
    realName_ = info.fileName();
}

void TCSH_KPSJ::Clear() {
    Document.clear();
    SqlList.clear();
    ErrorList.clear();
}

bool TCSH_KPSJ::LoadFromFile() {
    const QString path = WorkFolder + realName_;
    FileReader f(path);
    if (!f.open()) {
        ErrorList << qx::withCause(QStringLiteral("外部资料文件无法读取！"), qx::lastWriteCause());
        return false;
    }
    // The size is checked before anything is read.
    if (f.size() > MaxFileBytes) {
        ErrorList << gbk::fileTooLargeMessage(FileName, MaxFileBytes, gbk::FileUse::Import);
        return false;
    }
    return parse(f.device());
}

bool TCSH_KPSJ::parse(QIODevice &file) {
    // The rows are kept from what a conforming XML reader delivers: anything it reports (text
    // outside the document element, a misplaced declaration, a raw "&" or "<", an undefined entity,
    // a character reference to a character XML does not allow, a duplicate attribute, a malformed
    // comment, "]]>" in text, an unclosed element, ...) refuses the whole file with its line, and so
    // does a document type declaration wherever it stands: this data has none, and no entity but
    // XML's own is ever expanded. The file goes to the reader a piece at a time, so that a fault or
    // a bound passed stops the reading where it lies. Names are taken as written, without
    // namespace rules.
    Document.clear();
    const qint64 total = file.size();
    Pieces pieces(file, pieceBytes, MaxFileBytes, FileName);
    MarkupGate gate(pieces.blankLines);
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    // The pieces come decoded to UTF-8: a text given first (an empty one) holds the reader to
    // UTF-8 whatever encoding the file's declaration names.
    xml.addData(QString());
    bool more = true;  // the file has more for the reader
    // Before each piece the window's loop turns (Progress is told); false: cancelled there.
    auto turn = [&] {
        if (!Progress || Progress(int(pieces.bytesRead()), int(total))) return true;
        Cancelled = true;
        Document.clear();
        return false;
    };
    // Hands the reader the next text the file gives (everything left, with `all`), a piece at a
    // time; false when cancelled.
    auto handOver = [&](bool all) {
        bool given = false;
        do {
            if (!turn()) return false;
            QByteArray piece;
            more = pieces.next(piece);
            ++importWork().pieces;
            // The end of the text is the end of the file unless a fault of the pieces ended it.
            const QByteArray text = gate.pass(piece, !more && pieces.fault.isEmpty());
            if (!text.isEmpty()) xml.addData(text);
            given = given || !text.isEmpty();
        } while (more && gate.fault.isEmpty() && (all || !given));
        return true;
    };
    // For each open element, the row it is (-1 for an element that is no kept row).
    std::vector<int> open;
    int infoDepth = 0;  // the depth of the first InvoiceInfo while it is open; -1 once it closed
    int records = 0, itemRows = 0;
    QString fault;
    auto lineFault = [&] { return QStringLiteral("第%1行").arg(xml.lineNumber() + pieces.blankLines); };
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !more || !gate.fault.isEmpty())
                break;
            if (!handOver(false)) return false;
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            const int depth = int(open.size()) + 1;  // the root's is 1
            if (depth > kMaxNesting) {
                // A bound of the reader, like the records' and the rows': the file may well be
                // correct XML, so it is refused as too deep, not as damaged.
                ErrorList << QStringLiteral("外部资料文件%1的元素嵌套超过%2层，不能导入！")
                                 .arg(lineFault(), QString::number(kMaxNesting));
                break;
            }
            const QStringView name = xml.qualifiedName();
            ExtRows::Kind kind{};
            const bool row = infoDepth > 0 && ExtRows::kindOf(name, kind);
            if (row && kind == ExtRows::Kind::Record && ++records > MaxRecords) {
                ErrorList << QStringLiteral("外部资料文件的记录超过%1条，不能导入！").arg(MaxRecords);
                break;
            }
            if (row && kind != ExtRows::Kind::Record && ++itemRows > MaxItemRows) {
                ErrorList << QStringLiteral("外部资料文件的明细超过%1条，不能导入！").arg(MaxItemRows);
                break;
            }
            if (depth == 2 && infoDepth == 0 && ExtRows::sameName(name, "InvoiceInfo")) {
                Document.setInfo();
                infoDepth = depth;
            }
            open.push_back(row ? Document.add(kind, xml.attributes()) : -1);
        } else if (token == QXmlStreamReader::EndElement) {
            if (int(open.size()) == infoDepth) infoDepth = -1;
            if (open.back() >= 0) Document.close(open.back());
            open.pop_back();
            // After the root only comments and processing instructions may follow; the reader
            // takes the end of what it holds there for the end of the file, so it gets the rest
            // at once (a piece at a time, the loop turning between them).
            if (open.empty() && more && !handOver(true)) return false;
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            fault = lineFault();
            break;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    if (ErrorList.isEmpty() && fault.isEmpty()) {
        // A fault the reader did not reach first: one of the file's bytes or of its markup.
        // The gate lets through only what comes before its fault, the pieces only what comes
        // before theirs, and the gate never sees text past a fault of the pieces.
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) fault = lineFault();
        else if (!gate.fault.isEmpty()) ErrorList << gate.fault;
        else if (!pieces.fault.isEmpty()) ErrorList << pieces.fault;
        else if (xml.hasError()) fault = lineFault();
    }
    if (!fault.isEmpty()) ErrorList << kNotXml + fault;
    if (!ErrorList.isEmpty()) {
        Document.clear();
        return false;
    }
    return true;
}


bool TCSH_KPSJ::CheckDateFMT(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    return re.match(text.trimmed()).hasMatch();
}

bool TCSH_KPSJ::CheckFloatFMT(const QString &text, int n) {
    // Checked by hand: a pattern made for each value would cost more than the rest of the import.
    const QString t = text.trimmed();
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == 0) return false;
    if (i == t.size()) return true;
    if (t[i] != QLatin1Char('.')) return false;
    const qsizetype decimals = t.size() - i - 1;
    if (decimals < 1 || decimals > n) return false;
    for (qsizetype j = i + 1; j < t.size(); ++j)
        if (!digit(t[j])) return false;
    return true;
}

Money TCSH_KPSJ::CellRound(Money amount) { return amount.rounded(2); }

Money TCSH_KPSJ::CellRoundProduct(Money a, Money b) {
    // Both at four decimals: the product has eight. It is taken as an amount of four decimals
    // first, then rounded to the cent, each half away from zero: 1.0001 x 49.60 = 49.604960 is
    // 49.6050 and so 49.61 (rounded once it would be 49.60).
    auto roundTo = [](__int128 v, __int128 step) {
        __int128 q = v / step;
        const __int128 r = v % step;
        if (r * 2 >= step) ++q;
        else if (-r * 2 >= step) --q;
        return q;
    };
    const __int128 product = static_cast<__int128>(a.units) * b.units;
    const __int128 fourDecimals = roundTo(product, Money::Scale);
    return Money::fromUnits(static_cast<qint64>(roundTo(fourDecimals, 100) * 100));
}

Money TCSH_KPSJ::moneyOf(const QString &text) {
    bool ok = false;
    const Money m = Money::fromString(text.trimmed(), &ok);
    return ok ? m : Money{};
}

QString TCSH_KPSJ::blankRule(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

QString TCSH_KPSJ::rowMessage(int main, const QString &suffix) const {
    return QStringLiteral("付款方为\"") + attr(main, "FKFNSRSBH") + QStringLiteral("\",\"") + attr(main, "FKFMC") +
           QStringLiteral("\"") + suffix;
}

void TCSH_KPSJ::GetSQLModuel() {
    if (!Document.hasInfo()) {
        ErrorList << QStringLiteral("外部资料文件中没有InvoiceInfo节点！");
        return;
    }
    // The reading kept the records and item rows within their bounds. A file without a record
    // queues nothing: its import writes nothing and succeeds.
    const std::vector<int> mains = Document.below(ExtRows::Info, ExtRows::Kind::Record);
    Records = 0;
    rowOf_.clear();
    rowsSinceTold_ = 0;
    walkTotal_ = int(mains.size());
    for (const int m : mains) {
        if (Progress && !Progress(Records, int(mains.size()))) {
            Cancelled = true;
            return;
        }
        rowsSinceTold_ = 1;  // the record's own row
        ++importWork().rows;
        // The record's key is drawn only when every record has passed its checks (ExeSQL); until
        // then its statements name the record by its place in the file.
        const int record = Records++;
        Money settleSum, collectedSum;
        queueMainRow(m, record);
        Money js, dd;
        if (!checkMainRow(m, js, dd)) return;
        if (!queueSettleRows(m, record, settleSum)) return;
        if (!queueCollectedRows(m, record, collectedSum)) return;
        if (js != settleSum) ErrorList << rowMessage(m, QStringLiteral("的模板信息结算项目金额小计不等于结算明细项目合计"));
        if (dd != collectedSum) ErrorList << rowMessage(m, QStringLiteral("的模板信息代收代付项目金额小计不等于代收代付明细项目合计"));
    }
}

void TCSH_KPSJ::queue(QueuedInsert statement, int record) {
    SqlList.push_back(std::move(statement));
    rowOf_.push_back(record);
}

void TCSH_KPSJ::queueMainRow(int m, int record) {
    const QString dlgrq = attr(m, "DLGRQ").trimmed();
    if (!dlgrq.isEmpty() && !CheckDateFMT(dlgrq)) ErrorList << rowMessage(m, QStringLiteral("的到离港日期格式不合法！"));
    const QString bz = attr(m, "BZ").trimmed();
    if (!bz.isEmpty() && !TInvoiceCommonClass::IsMCT_VALID(bz, *Connection))
        ErrorList << rowMessage(m, QStringLiteral("的币种不在限定范围内！"));
    queue({InsertKind::Main, m}, record);
}

std::vector<std::pair<QString, QVariant>> TCSH_KPSJ::insertValues(const QueuedInsert &s, const QString &stamp) const {
    std::vector<std::pair<QString, QVariant>> p;
    const int m = s.row;
    switch (s.kind) {
    case InsertKind::Main: {
        QVariant date;  // NULL when blank
        const QString dlgrq = attr(m, "DLGRQ").trimmed();
        if (!dlgrq.isEmpty()) date = dlgrq;
        QString remark = attr(m, "REMAKR");
        if (remark.trimmed().isEmpty()) remark = attr(m, "REMARK");
        // Money and rate columns receive the number the file gives (trimmed; the format checks
        // refused anything else before the statements run).
        p.reserve(29);
        p.emplace_back(QStringLiteral("CIMI_PAYNAME"), attr(m, "FKFMC"));
        p.emplace_back(QStringLiteral("CIMI_PAYCODE"), attr(m, "FKFNSRSBH"));
        p.emplace_back(QStringLiteral("CIMI_TOTAL"), attr(m, "JSXMJEXJ").trimmed());
        p.emplace_back(QStringLiteral("CIMI_REPLACETOTAL"), attr(m, "DDXMJEXJ").trimmed());
        p.emplace_back(QStringLiteral("CIMI_FREIGHTBATCH"), attr(m, "HANGCI"));
        p.emplace_back(QStringLiteral("CIMI_ARRIVELEAVEDATE"), date);
        p.emplace_back(QStringLiteral("CIMI_BILLNO"), attr(m, "TDH"));
        p.emplace_back(QStringLiteral("CIMI_STARTADDRESS"), attr(m, "QYD"));
        p.emplace_back(QStringLiteral("CIMI_UNLOADADDRESS"), attr(m, "XHG"));
        p.emplace_back(QStringLiteral("CIMI_TARGETADDRESS"), attr(m, "DDD"));
        p.emplace_back(QStringLiteral("CIMI_SUMFORGMONEY"), attr(m, "HJJE_WBXX").trimmed());
        p.emplace_back(QStringLiteral("CIMI_EXCHANGERATE"), attr(m, "HL").trimmed());
        p.emplace_back(QStringLiteral("CIMI_SUMRMB"), attr(m, "HJJE_RMBXX").trimmed());
        p.emplace_back(QStringLiteral("CIMI_MEMO"), remark);
        p.emplace_back(QStringLiteral("ZBTAX_DATE"), stamp);
        p.emplace_back(QStringLiteral("CIMI_PAYBANK"), attr(m, "KHYHMC"));
        p.emplace_back(QStringLiteral("CIMI_PAYACCOUNT"), attr(m, "KHYHZH"));
        p.emplace_back(QStringLiteral("CIMI_MONEYTYPE"), attr(m, "BZ"));
        p.emplace_back(QStringLiteral("CIMI_PAYTYPE"), attr(m, "FKFS"));
        p.emplace_back(QStringLiteral("CIMI_HOUSEADDR"), attr(m, "FWDZ"));
        p.emplace_back(QStringLiteral("CIMI_TAXTOTAL"), blankRule(attr(m, "SKHJ")));
        p.emplace_back(QStringLiteral("CIMI_TAXBIT"), blankRule(attr(m, "SL")));
        p.emplace_back(QStringLiteral("CIMI_REPRTPNAME"), attr(m, "DLDWMC"));
        p.emplace_back(QStringLiteral("CIMI_REPRTPCODE"), attr(m, "DKDWSBH"));
        p.emplace_back(QStringLiteral("CIMI_REPRTPTYPE"), attr(m, "CZDWXZ"));
        p.emplace_back(QStringLiteral("CIMI_TAXID"), attr(m, "WSPZBH"));
        p.emplace_back(QStringLiteral("CIMI_RECVNAME"), attr(m, "SKFMC"));
        p.emplace_back(QStringLiteral("CIMI_RECVCODE"), attr(m, "SKFNSRSBH"));
        break;
    }
    case InsertKind::Settle:
        p = {{QStringLiteral("CIMII_FOOTITEM"), attr(m, "JSXM")},
             {QStringLiteral("CIMII_UNIT"), attr(m, "DW")},
             {QStringLiteral("CIMII_PRICE"), attr(m, "DJ").trimmed()},
             {QStringLiteral("CIMII_NUM"), attr(m, "SL").trimmed()},
             {QStringLiteral("ZBTAX_DATE"), stamp},
             {QStringLiteral("CIMII_PAYLIMIT"), attr(m, "SFBZ")},
             {QStringLiteral("CIMII_RECVTIME"), attr(m, "SFSJ")},
             {QStringLiteral("CIMII_FOOTSUMRMB"), blankRule(attr(m, "JE"))}};
        break;
    case InsertKind::Collected:
        p = {{QStringLiteral("CIMIR_REPITEM"), attr(m, "DDXM")},
             {QStringLiteral("CIMIR_UNIT"), attr(m, "DW")},
             {QStringLiteral("CIMIR_PRICE"), attr(m, "DJ").trimmed()},
             {QStringLiteral("CIMIR_NUM"), attr(m, "SL").trimmed()},
             {QStringLiteral("ZBTAX_DATE"), stamp}};
        break;
    }
    return p;
}

bool TCSH_KPSJ::checkMainRow(int m, Money &js, Money &dd) {
    // Checks that end the walk.
    const QString payCode = attr(m, "FKFNSRSBH").trimmed();
    if (attr(m, "FKFMC").trimmed().isEmpty()) {
        ErrorList << QStringLiteral("付款方名称不能为空！");
        return false;
    }
    if (!payCode.isEmpty() && TInvoiceCommonClass::isHasSignQJZF(payCode)) {
        ErrorList << QStringLiteral("付款方纳税人识别号不能含有全角字符！");
        return false;
    }
    if (!payCode.isEmpty() && payCode.size() < 15) {
        ErrorList << QStringLiteral("付款方纳税人识别号应该为15位以上！");
        return false;
    }
    if (!attr(m, "SKHJ").isEmpty() && !CheckFloatFMT(attr(m, "SKHJ"), 2)) {
        ErrorList << QStringLiteral("SKHJ（税款合计）字段格式不正确，应为2位小数！");
        return false;
    }
    if (!attr(m, "SL").isEmpty() && !CheckFloatFMT(attr(m, "SL"), 5)) {
        ErrorList << QStringLiteral("SL（税率）字段格式不正确，应为5位小数！");
        return false;
    }
    if (attr(m, "JSXMJEXJ").trimmed().isEmpty()) ErrorList << rowMessage(m, QStringLiteral("的结算项目金额小计不能为空！"));
    if (attr(m, "HJJE_WBXX").trimmed().isEmpty()) ErrorList << rowMessage(m, QStringLiteral("的合计金额（原始）不能为空！"));
    struct Format {
        const char *attribute;
        int decimals;
        const char *suffix;
    };
    static const Format formats[] = {
        {"JSXMJEXJ", 2, "的JSXMJEXJ（结算项目金额小计）字段数据格式不对，应为2位小数！"},
        {"DDXMJEXJ", 2, "的DDXMJEXJ（代收代付项目金额小计）字段数据格式不对，应为2位小数！"},
        {"HJJE_WBXX", 2, "的HJJE_WBXX（合计金额原始）字段数据格式不对，应为2位小数！"},
        {"HL", 6, "的HL（汇率）字段数据格式不对，应为6位小数！"},
        {"HJJE_RMBXX", 2, "的HJJE_RMBXX（合计金额换算）字段数据格式不对，应为2位小数！"},
    };
    for (const Format &f : formats)
        if (!CheckFloatFMT(attr(m, f.attribute), f.decimals)) {
            ErrorList << rowMessage(m, QString::fromUtf8(f.suffix));
            return false;
        }
    // Amounts out of range (or too long to read) refuse the record before any sum or product.
    for (const char *name : {"HJJE_WBXX", "JSXMJEXJ", "DDXMJEXJ", "HL", "HJJE_RMBXX"}) {
        bool ok = attr(m, name).trimmed().isEmpty();
        if (!ok) Money::fromString(attr(m, name).trimmed(), &ok);
        if (!ok || !inRange(moneyOf(attr(m, name)))) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    const Money wb = moneyOf(attr(m, "HJJE_WBXX")), rmb = moneyOf(attr(m, "HJJE_RMBXX"));
    js = moneyOf(attr(m, "JSXMJEXJ"));
    dd = moneyOf(attr(m, "DDXMJEXJ"));
    const Money hl = moneyOf(attr(m, "HL")).rounded(4);
    Money jsdd = js;
    if (!addInRange(jsdd, dd) || !productInRange(hl, wb)) {
        ErrorList << rowMessage(m, kOutOfRange);
        return false;
    }
    if (jsdd != wb)
        ErrorList << rowMessage(m, QStringLiteral("的外部资料合计金额（原始）不等于结算项目金额小计加上代收代付项目金额小计！"));
    if (CellRoundProduct(hl, wb) != rmb)
        ErrorList << rowMessage(m, QStringLiteral("的外部资料合计金额（换算）不等于合计金额（原始）乘以汇率！"));
    return true;
}

namespace {
// One detail row's quantity and price added to the running sum; false when either is out of range
// or when their product or the sum would leave it.
bool addRowAmount(const ExtRows &rows, int row, Money &sum) {
    bool okQuantity = false, okPrice = false;
    const Money quantity = Money::fromString(rows.value(row, "SL").trimmed(), &okQuantity);
    const Money price = Money::fromString(rows.value(row, "DJ").trimmed(), &okPrice);
    if (!okQuantity || !okPrice || !inRange(quantity) || !inRange(price) || !productInRange(quantity, price))
        return false;
    return addInRange(sum, TCSH_KPSJ::CellRoundProduct(quantity, price));
}
}  // namespace

bool TCSH_KPSJ::rowWalked() {
    ++importWork().rows;
    if (++rowsSinceTold_ < RowsPerTurn) return true;
    rowsSinceTold_ = 0;
    if (!Progress || Progress(Records, walkTotal_)) return true;
    Cancelled = true;
    return false;
}

bool TCSH_KPSJ::queueSettleRows(int m, int record, Money &settleSum) {
    for (const int j : Document.below(m, ExtRows::Kind::Settle)) {
        if (!rowWalked()) return false;
        queue({InsertKind::Settle, j}, record);
        if (attr(j, "JSXM").trimmed().isEmpty()) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中JSXM（结算项目）字段不能为空，请核实模板！"));
            return false;
        }
        if (!CheckFloatFMT(attr(j, "DJ"), 4)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中DJ（单价）字段格式不正确，应为4位小数！"));
            return false;
        }
        if (!CheckFloatFMT(attr(j, "SL"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中SL（数量）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!attr(j, "JE").isEmpty() && !CheckFloatFMT(attr(j, "JE"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中JE（金额）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!addRowAmount(Document, j, settleSum)) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    return true;
}

bool TCSH_KPSJ::queueCollectedRows(int m, int record, Money &collectedSum) {
    for (const int d : Document.below(m, ExtRows::Kind::Collected)) {
        if (!rowWalked()) return false;
        queue({InsertKind::Collected, d}, record);
        if (attr(d, "DDXM").trimmed().isEmpty()) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中DDXM（代收代付项目）字段不能为空，请核实模板！"));
            return false;
        }
        if (!CheckFloatFMT(attr(d, "DJ"), 4)) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中DJ（单价）字段格式不正确，应为4位小数！"));
            return false;
        }
        if (!CheckFloatFMT(attr(d, "SL"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中SL（数量）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!addRowAmount(Document, d, collectedSum)) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    return true;
}

bool TCSH_KPSJ::ExeSQL() {
    if (SqlList.empty()) return true;
    try {
        // Every record passed its checks: the keys are drawn now, all in one step of the counter
        // and committed on their own, so that a failure of the inserts below does not give them
        // back (a key once drawn is never drawn again).
        const QStringList keys = TInvoiceCommonClass::fGetKey_IDs(*Connection, QStringLiteral("CIMI_FILECODE"), Records);
        db::Transaction t(*Connection);
        // One prepared statement for each of the three inserts; the values of each come from its
        // row as it is written.
        const QString stamp = ImportTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        std::map<InsertKind, std::unique_ptr<db::Query>> prepared;
        for (size_t i = 0; i < SqlList.size(); ++i) {
            const QueuedInsert &s = SqlList[i];
            std::unique_ptr<db::Query> &q = prepared[s.kind];
            if (!q)
                q = std::make_unique<db::Query>(*Connection, s.kind == InsertKind::Main     ? kMainInsert
                                                             : s.kind == InsertKind::Settle ? kItemInsert
                                                                                            : kRepInsert);
            for (const auto &[name, value] : insertValues(s, stamp)) q->bind(name, value);
            q->bind(QStringLiteral("CIMI_FILECODE"), keys.at(rowOf_[i]));
            if (i % RowsPerTurn == 0) {
                // The pages written so far go to the file now, encrypted, between two turns of
                // the window's loop: the commit then has only the last of them to write.
                if (i > 0 && i % (RowsPerTurn * kRowsPerPageWrite) == 0) db::writeChangedPages(*Connection);
                if (Progress) Progress(int(i), int(SqlList.size()));
            }
            q->exec();
            ++importWork().rows;
        }
        db::writeChangedPages(*Connection);
        if (Progress) Progress(int(SqlList.size()), int(SqlList.size()));
        t.commit();
        return true;
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("导入数据异常！"), e));
        return false;
    }
}

// ---------------------------------------------------------------- Tfm_ErrPage

Tfm_ErrPage::Tfm_ErrPage(QWidget *owner) : ui::FormDialog(owner) {
    ui::keepsNoInput(this, "shows the errors an import found");
    setWindowTitle(QStringLiteral("模板导入错误"));
    resize(471, 243);
    auto *layout = new QVBoxLayout(this);
    lbErr = new QPlainTextEdit(this);
    lbErr->setReadOnly(true);
    lbErr->setStyleSheet(QStringLiteral("color: blue; font-family: '宋体'; font-size: 13px;"));
    layout->addWidget(lbErr, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnCancel, &QPushButton::clicked, this, &Tfm_ErrPage::btnCancelClick);
}

// ---------------------------------------------------------------- Tfm_CSH_KPSJ

Tfm_CSH_KPSJ::Tfm_CSH_KPSJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    ui::keepsNoInput(this, "one step: imports the file it names; nothing typed is kept");
    setWindowTitle(QStringLiteral("外部资料信息导入"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文件路径："), this));
    edtPath = new QLineEdit(this);
    // Names the file the one step imports.
    ui::notInput(edtPath);
    edtPath->setMinimumWidth(360);
    row->addWidget(edtPath, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSelectPath = new QPushButton(QStringLiteral("选择文件(&O)"), this);
    btnImp = new QPushButton(QStringLiteral("导入(&I)"), this);
    btnCancel = new QPushButton(QStringLiteral("退出(&E)"), this);
    buttons->addWidget(btnSelectPath);
    buttons->addWidget(btnImp);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSelectPath, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnSelectPathClick);
    connect(btnImp, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnImpClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnCancelClick);
    auto shortcut = [this](QKeyCombination keys, void (Tfm_CSH_KPSJ::*slot)()) {
        auto *a = new QAction(this);
        a->setShortcut(QKeySequence(keys));
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    shortcut(Qt::CTRL | Qt::Key_I, &Tfm_CSH_KPSJ::btnImpClick);
    shortcut(Qt::CTRL | Qt::Key_E, &Tfm_CSH_KPSJ::btnCancelClick);
    shortcut(Qt::CTRL | Qt::Key_O, &Tfm_CSH_KPSJ::btnSelectPathClick);
}

void Tfm_CSH_KPSJ::btnSelectPathClick() {
    const QString file =
        ui::dialogs().openFileName(QStringLiteral("选择文件"), QString(), QStringLiteral("Xml files (*.xml *.XML)"));
    if (!file.isEmpty()) edtPath->setText(file);
}

bool Tfm_CSH_KPSJ::DelDirectory(const QString &path) {
    // No folder named (none could be made): never the current folder, which QDir takes "" for.
    if (path.isEmpty()) return true;
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

void Tfm_CSH_KPSJ::btnImpClick() {
    auto warn = [](const QString &text) { ui::dialogs().warn(text); };
    const QString path = edtPath->text().trimmed();
    if (path.isEmpty()) return warn(QStringLiteral("请选择您要导入的文件"));
    // Existence on the path as typed (file names are case-sensitive here); the name rules on the
    // upper-cased path.
    const QFileInfo info(path);
    if (!info.isFile()) return warn(QStringLiteral("文件路径不存在"));
    const QString upper = path.toUpper();
    if (!upper.contains(QLatin1String(".XML")) || !upper.contains(QLatin1String("_KPSJ")))
        return warn(QStringLiteral("文件格式不正确"));
    const QString name = info.fileName().toUpper();
    const QString id = name.left(8);
    if (!InvoiceTrans || id != InvoiceTrans->RTP_ID.toUpper())
        return warn(QStringLiteral("不是本企业的外部资料导入文件！"));

    // A file beyond the bound is refused before a byte of it is read or copied.
    if (info.size() > TCSH_KPSJ::MaxFileBytes)
        return warn(gbk::fileTooLargeMessage(name, TCSH_KPSJ::MaxFileBytes, gbk::FileUse::Import));

    // The progress shows at once, before the file is copied, and counts the reading, the checks
    // and the writing. Up to the writing it can be cancelled: nothing is written until every check
    // passed. The writing is one transaction and runs to its end.
    QProgressDialog progress(QStringLiteral("正在读取外部资料..."), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.show();
    QCoreApplication::processEvents();

    // The file is read from a copy in a private temporary folder, removed afterwards.
    qx::clearLastWriteCause();
    const QString work = makeTempSubdir(QStringLiteral("ExtTmp"));
    const QString copy = work + QLatin1Char('/') + name;
    const auto copied = [] {
        ++importWork().copied;
        QCoreApplication::processEvents();
    };
    if (work.isEmpty() || TInvoiceCommonClass::PCopyFile(path, copy, TCSH_KPSJ::MaxFileBytes, copied) != 1) {
        const qx::WriteCause cause = qx::lastWriteCause();
        progress.reset();
        // dropped: the work folder lies in the process's temporary folder, which goes with the process
        (void)DelDirectory(work);
        return warn(qx::withCause(QStringLiteral("初始化文件错误!"), cause));
    }
    bool imported = false;
    try {
        TCSH_KPSJ reader(copy, id, InvoiceTrans->Connection());
        bool writing = false;
        reader.Progress = [&](int done, int total) {
            if (progress.maximum() != total) progress.setMaximum(total);
            progress.setValue(done);
            QCoreApplication::processEvents();
            return writing || !progress.wasCanceled();
        };
        if (reader.LoadFromFile() && !progress.wasCanceled()) {
            progress.setLabelText(QStringLiteral("正在检查外部资料..."));
            reader.GetSQLModuel();
        }
        if (reader.Cancelled || progress.wasCanceled()) {
            // Cancelled while reading or checking: nothing was written.
        } else if (!reader.ErrorList.isEmpty()) {
            progress.reset();
            Tfm_ErrPage page(this);
            page.lbErr->setPlainText(reader.ErrorList.join(QLatin1Char('\n')));
            page.exec();
        } else {
            writing = true;
            progress.setLabelText(QStringLiteral("正在导入外部资料..."));
            progress.setCancelButton(nullptr);
            imported = reader.ExeSQL();
        }
    } catch (const db::Error &e) {
        // A check's lookup failed: nothing was written.
        ui::dialogs().showMessage(db::withCause(QStringLiteral("导入数据异常！"), e));
    }
    progress.reset();
    // dropped: the work folder lies in the process's temporary folder, which goes with the process
    (void)DelDirectory(work);
    if (!imported) return;
    warn(QStringLiteral("导入成功"));
    accept();
}

}  // namespace qx::invoice
