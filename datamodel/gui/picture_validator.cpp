/*
 * Checks text against a picture, a small pattern language, and completes it during typing. The
 * constructor parses the picture once into a tree of nodes, and each query walks that tree with a
 * fresh Matcher. validate() converts the Qt text to bytes, lets Complete() adjust case and append
 * forced literals, writes changes back and grades the result with IsValid(). A picture that does
 * not parse leaves the tree null, and then every input is rejected.
 */
#include "datamodel/gui/picture_validator.h"

#include "platform/qt/windows1252.h"

#include <functional>
#include <set>
#include <vector>

// One element of the parsed picture. Sequence and Choice use all their children, Optional and
// Repeat only the first; a vector of the still incomplete type is allowed since C++17.
struct QKPictureValidator::Node
{
    enum Kind { Char, Sequence, Choice, Optional, Repeat };
    Kind kind = Sequence;
    char symbol = 0; // for Char: '#', '?', '&', '@', '!' or 'L' for the literal
    char literal = 0;
    int count = -1; // for Repeat: -1 for any number
    std::vector<Node> children;
};

namespace {

using Node = QKPictureValidator::Node;

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128;
}

// Upper-cases one Windows-1252 byte without the C locale. Accented letters from 0xE0 up lie 32
// above their capitals, as 0xE9 and 0xC9 do; 0xF7 is the division sign and stays, while 0xFF and
// the three bytes below 0xA0 have capitals at other distances.
char upper(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if (b >= 0xE0 && b != 0xF7 && b != 0xFF)
        return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A:
        return '\x8A';
    case 0x9C:
        return '\x8C';
    case 0x9E:
        return '\x8E';
    case 0xFF:
        return '\x9F';
    default:
        return c;
    }
}

// Recursive descent over the picture: choice() splits at commas, sequence() collects items, and
// item() reads one element, calling choice() again for a bracketed group. Errors set failed_, and
// parse() then discards the tree.
class Parser
{
public:
    explicit Parser(std::string_view text)
        : text_(text)
    { }

    std::shared_ptr<const Node> parse()
    {
        Node root = choice();
        if (failed_ || pos_ != text_.size())
            return nullptr;
        return std::make_shared<const Node>(std::move(root));
    }

private:
    Node choice()
    {
        Node node;
        node.kind = Node::Choice;
        node.children.push_back(sequence());
        while (!failed_ && pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            node.children.push_back(sequence());
        }
        return node;
    }

    Node sequence()
    {
        Node node;
        node.kind = Node::Sequence;
        while (!failed_ && pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ',' || c == ']' || c == '}')
                break;
            node.children.push_back(item());
        }
        return node;
    }

    Node item()
    {
        // Reached only when a '*' and its count end the picture, because sequence() checks for
        // more text before it calls.
        if (pos_ >= text_.size()) {
            failed_ = true;
            return {};
        }
        const char c = text_[pos_++];
        Node node;
        switch (c) {
        // '*3#' asks for exactly three digits and '*#' for any number, including none. Digits
        // right after the star are read as the count, so a literal 5 to repeat is written '*;5'.
        case '*': {
            node.kind = Node::Repeat;
            int count = -1;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                count = (count < 0 ? 0 : count) * 10 + (text_[pos_++] - '0');
                if (count > 1000)
                    failed_ = true;
            }
            node.count = count;
            node.children.push_back(item());
            return node;
        }
        case '[':
        case '{':
            node = choice();
            if (pos_ >= text_.size() || text_[pos_] != (c == '[' ? ']' : '}'))
                failed_ = true;
            ++pos_;
            if (c == '[') {
                Node optional;
                optional.kind = Node::Optional;
                optional.children.push_back(std::move(node));
                return optional;
            }
            return node;
        case ';':
            if (pos_ >= text_.size()) {
                failed_ = true;
                return {};
            }
            node.kind = Node::Char;
            node.symbol = 'L';
            node.literal = text_[pos_++];
            return node;
        case '#':
        case '?':
        case '&':
        case '@':
        case '!':
            node.kind = Node::Char;
            node.symbol = c;
            return node;
        default:
            node.kind = Node::Char;
            node.symbol = 'L';
            node.literal = c;
            return node;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Walks the picture against a text by backtracking. In prefix mode the end of the text in
// the middle of the picture is a success (the text can still grow); with collect set, the
// characters the picture could take there are gathered instead and the walk goes on.
class Matcher
{
public:
    using Next = std::function<bool(std::size_t)>;

    Matcher(std::string_view text, bool prefix)
        : text_(text)
        , prefix_(prefix)
        , written_(text)
    { }

    bool run(const Node &root)
    {
        // The last continuation rejects a picture that ends before the text does, which sends the
        // walk back to other branches. While collecting, it notes the full match but still returns
        // false, so that every branch is visited.
        return match(root, 0, [this](std::size_t pos) {
            if (pos != text_.size())
                return false;
            complete_ = true;
            return collecting_ == nullptr;
        });
    }

    // The characters the picture could take at the end of the text (0 for one that is not a
    // literal); complete tells whether the text already matches.
    void collectNext(const Node &root, std::set<char> *next, bool *complete)
    {
        collecting_ = next;
        run(root);
        *complete = complete_;
    }

    const std::string &written() const { return written_; }

private:
    // Each kind of node calls next with the position after what it consumed, and returns the
    // verdict of the rest of the picture. An earlier choice is thus retried another way when
    // something later fails.
    bool match(const Node &node, std::size_t pos, const Next &next)
    {
        switch (node.kind) {
        case Node::Char:
            return matchChar(node, pos, next);
        case Node::Sequence:
            return matchSequence(node, 0, pos, next);
        case Node::Choice:
            for (const Node &child : node.children) {
                if (match(child, pos, next))
                    return true;
            }
            return false;
        case Node::Optional:
            return match(node.children.front(), pos, next) || next(pos);
        case Node::Repeat:
            return matchRepeat(node, node.count, pos, next);
        }
        return false;
    }

    bool matchSequence(const Node &node, std::size_t index, std::size_t pos, const Next &next)
    {
        if (index == node.children.size())
            return next(pos);
        // The captured references stay valid because next runs only inside this call, never after
        // it returns.
        return match(node.children[index], pos, [&, index](std::size_t after) {
            return matchSequence(node, index + 1, after, next);
        });
    }

    bool matchRepeat(const Node &node, int left, std::size_t pos, const Next &next)
    {
        if (left == 0)
            return next(pos);
        if (left < 0) {
            // Any number: one more only when it takes at least one character.
            return match(node.children.front(), pos,
                         [&, pos](std::size_t after) {
                             // Without this test, '*[#]' would match its empty body at the same
                             // position again and again.
                             return after > pos && matchRepeat(node, -1, after, next);
                         })
                    || next(pos);
        }
        return match(node.children.front(), pos, [&, left](std::size_t after) {
            return matchRepeat(node, left - 1, after, next);
        });
    }

    bool matchChar(const Node &node, std::size_t pos, const Next &next)
    {
        if (pos >= text_.size()) {
            // Recording and then failing makes the walk try the remaining alternatives, each
            // adding its own next character.
            if (collecting_) {
                collecting_->insert(node.symbol == 'L' ? node.literal : '\0');
                return false;
            }
            return prefix_;
        }
        const char c = text_[pos];
        const auto b = static_cast<unsigned char>(c);
        char out = c;
        switch (node.symbol) {
        case '#':
            if (b < '0' || b > '9')
                return false;
            break;
        case '?':
            if (!isLetter(b))
                return false;
            break;
        case '&':
            if (!isLetter(b))
                return false;
            out = upper(c);
            break;
        case '@':
            break;
        case '!':
            out = upper(c);
            break;
        default:
            // Literals match in either case and are written as the picture has them: a typed 'k'
            // at a literal 'K' becomes 'K'.
            if (upper(c) != upper(node.literal))
                return false;
            out = node.literal;
            break;
        }
        // Written before the rest is tried and put back if the rest fails, so written_ holds only
        // the changes of the path that succeeded.
        const char before = written_[pos];
        written_[pos] = out;
        if (next(pos + 1))
            return true;
        written_[pos] = before;
        return false;
    }

    std::string_view text_;
    bool prefix_;
    std::string written_;
    std::set<char> *collecting_ = nullptr;
    bool complete_ = false;
};

} // namespace

// root_ is parsed from the picture_ member, so picture_ has to be declared ahead of it in the
// class.
QKPictureValidator::QKPictureValidator(std::string_view picture, bool autoFill, QObject *parent)
    : QKValidator("Invalid data entered.", parent)
    , picture_(picture)
    , autoFill_(autoFill)
    , root_(Parser(picture_).parse())
{ }

QKPictureValidator::~QKPictureValidator() = default;

bool QKPictureValidator::IsValidInput(std::string_view input) const
{
    return root_ && Matcher(input, true).run(*root_);
}

bool QKPictureValidator::IsValid(std::string_view input) const
{
    return root_ && Matcher(input, false).run(*root_);
}

// Returns the text as the picture writes it, or nullopt when it cannot begin a match. With
// autofill it appends literals while exactly one character can follow: for '##/##', "12" becomes
// "12/", and there filling stops because the next place takes any digit, recorded as 0.
std::optional<std::string> QKPictureValidator::Complete(std::string_view input) const
{
    if (!root_)
        return std::nullopt;
    std::string text(input);
    // Each round adds one character; the picture's length bounds the literals in a row.
    for (std::size_t round = 0; round <= picture_.size() + 1; ++round) {
        Matcher matcher(text, true);
        if (!matcher.run(*root_))
            return std::nullopt;
        text = matcher.written();
        if (!autoFill_)
            return text;
        std::set<char> next;
        bool complete = false;
        Matcher(text, true).collectNext(*root_, &next, &complete);
        // A full match also stops the filling, so an optional tail is not forced on: '#[-]' leaves
        // "5" alone.
        if (complete || next.size() != 1 || *next.begin() == '\0')
            return text;
        text.push_back(*next.begin());
    }
    return text;
}

QValidator::State QKPictureValidator::validate(QString &input, int &pos) const
{
    const std::optional<std::string> bytes = toWindows1252(input);
    if (!bytes)
        return Invalid;
    const std::optional<std::string> written = Complete(*bytes);
    if (!written)
        return Invalid;
    if (*written != *bytes) {
        // Filling in adds characters at the end: a caret there stays at the end.
        const bool atEnd = pos >= input.size();
        input = platform::qt::fromWindows1252(*written);
        if (atEnd)
            pos = static_cast<int>(input.size());
    }
    // Intermediate lets the user go on typing: "12/" fits '##/##' so far but is not yet whole.
    return IsValid(*written) ? Acceptable : Intermediate;
}
