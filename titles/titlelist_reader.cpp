/*
 * Reads a title list with libxml2's SAX parser and turns its elements into game and bind entries.
 * parse_file sets up one ContentHandler per document; the handler keeps a stack of states, reads
 * attributes when an element starts, gathers text as it arrives and acts on it when the element
 * ends. A child list goes through a nested parse_file call that appends to the same entries and
 * shares the context, which carries the nesting depth, open files, errors and range totals. The
 * context must be reset before a load, and the outermost call shows the gathered warnings.
 */
#include "titles/titlelist_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "platform/message_box.h"
#include "titles/rom_index/rom_index.h"
#include "titles/title_text.h"

namespace {

// A title list larger than this is refused rather than read into memory.
constexpr uintmax_t kMaxListBytes = 256u << 20;
// Titles one "range" element makes at most.
constexpr int kMaxRangeTitles = 1024;
// Titles the ranges of one whole load (the outermost list and every child it
// reads, each time it is named) make at most: far above any real catalogue,
// but a file of nothing but ranges cannot fill the memory (each element of
// some 40 bytes would make 1024 titles), nor can a child named many times.
constexpr size_t kMaxRangeTitlesPerLoad = ssTitleListContext::kMaxRangeTitles;

// The reader's states: one per element kind at its place in the document.
enum State : uint8_t {
    kDocument,
    kGameList,
    kGame,
    kGameName,
    kGameDriver,
    kGameDriverAlias,
    kGameOptions,
    kGameOption,
    kRomList,
    kRom,
    kTitleList,
    kTitle,
    kRange,
    kBind,
    kBindExts,
    kBindExt,
    kBindDriver,
    kBindOptions,
    kBindOption,
    kChildLists,
    kChildList,
    // Stands for an element with no meaning at its place. Its descendants are skipped too, so a
    // "game" inside an unknown element makes no entry.
    kSkipped,
};

// States whose element text the reader acts on (at the element's end).
bool takes_text(State s) {
    switch (s) {
        case kGameName:
        case kGameDriver:
        case kGameDriverAlias:
        case kRom:
        case kTitle:
        case kRange:
        case kBindExt:
        case kBindDriver:
        case kChildList:
            return true;
        default:
            return false;
    }
}

// Views into the parser's memory, good for the duration of the start callback; whatever the
// handler keeps, it copies into strings.
struct Attribute {
    std::string_view name;
    std::string_view value;
};

// Attribute names are matched by prefix, so "type2" counts as "type". Where several attributes
// match the same key, the last one read wins.
bool starts_with(std::string_view name, std::string_view key) { return name.substr(0, key.size()) == key; }

// Gives different spellings of one path the same form, so that a list that includes itself is
// recognised. If the path cannot be resolved, it is compared as written.
std::string canonical_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

bool parse_file(const std::string& path, const std::string* text, ssConfigList& entries,
                ssTitleListContext& context);
void count_error(ssTitleListContext& context);

// Builds the entries of one document. At most one of game_ and bind_ is set at a time, and both
// are null between entries and after a game was dropped, so code that fills a node tests it first.
// The path is held by reference and has to outlive the handler.
class ContentHandler {
public:
    ContentHandler(const std::string& path, ssConfigList& entries, ssTitleListContext& context)
        : path_(path), entries_(entries), context_(context) {
        stack_.push_back(kDocument);
    }

    void StartElement(std::string_view name, const Attribute* attrs, int count);
    // The parser may deliver one text in several pieces, hence the append. Text of a skipped
    // element nested in a "name" is ignored, while the text after it is still added: "ab", a
    // nested element, then "cd" gives "abcd".
    void Characters(const char* text, int length) {
        if (length > 0 && takes_text(static_cast<State>(stack_.back()))) text_.append(text, static_cast<size_t>(length));
    }
    void EndElement();

    // The first fatal parse error, "[line,column]: message".
    std::string error;
    // The parser, which on_start stops when the load is to end; the
    // elements started so far.
    xmlParserCtxtPtr parser = nullptr;
    unsigned elements = 0;
    bool QuitRequested() const { return context_.QuitRequested(); }

private:
    // False for the rest of a dropped game, whose elements are still tracked on the stack but
    // whose attributes are no longer read.
    bool HasNode() const { return game_ || bind_; }
    std::string Cp932(std::string_view utf8) { return converter_.Convert(utf8); }
    // The buffer is cleared only for states that take text, so a skipped child does not wipe what
    // its parent has gathered so far.
    void Push(State s) {
        if (takes_text(s)) text_.clear();
        stack_.push_back(s);
    }
    void StartGame(std::string_view name, const Attribute* attrs, int count);
    void ReadOption(const Attribute* attrs, int count);
    void CheckArchives(const Attribute* attrs, int count);
    void ExpandRange();
    void ReadChildList(const std::string& list);

    const std::string& path_;
    ssConfigList& entries_;
    ssTitleListContext& context_;
    ssCp932Converter converter_;

    std::unique_ptr<ssDriverConfig> game_;
    std::unique_ptr<ssBindConfig> bind_;
    // Lives as long as the handler, so a "rom" without a type takes the last one seen, even if
    // that was in an earlier game of the same document.
    ssRomEntry rom_;
    ssTitleEntry title_;
    // The codes run from min to max. The number put into a name counts from start, or is the code
    // itself when extcode is not zero.
    struct {
        uint32_t min = 0, max = 0, extcode = 0, start = 1;
    } range_;
    std::string text_;  // the whole text of the element being read (UTF-8)
    std::vector<uint8_t> stack_;
};

// The top of the stack is the parent of the new element, and it decides which names are known
// here. Every path pushes exactly one state, because EndElement pops one per element; a branch
// without a Push would shift the meaning of the elements that follow.
void ContentHandler::StartElement(std::string_view name, const Attribute* attrs, int count) {
    switch (static_cast<State>(stack_.back())) {
        case kDocument:
            // With any other root element the whole document is skipped and makes no entries,
            // without an error.
            Push(name == "gamelist" ? kGameList : kSkipped);
            return;
        case kGameList:
            if (name == "game") {
                bind_.reset();
                game_ = std::make_unique<ssDriverConfig>(false);
                Push(kGame);
            } else if (name == "bind") {
                game_.reset();
                bind_ = std::make_unique<ssBindConfig>();
                Push(kBind);
            } else {
                Push(name == "childlists" ? kChildLists : kSkipped);
            }
            return;
        case kGame:
            StartGame(name, attrs, count);
            return;
        case kGameOptions:
        case kBindOptions:
            if (name == "option") {
                ReadOption(attrs, count);
                // The parent state is read for the argument before Push puts the new one on top.
                Push(stack_.back() == kGameOptions ? kGameOption : kBindOption);
            } else {
                Push(kSkipped);
            }
            return;
        case kRomList:
            rom_.file.clear();
            rom_.offset = 0;
            rom_.crc32 = 0;
            if (name != "rom") {
                Push(kSkipped);
                return;
            }
            // The type is kept from the previous "rom" when this one has none.
            if (HasNode()) {
                for (int i = 0; i < count; ++i) {
                    if (starts_with(attrs[i].name, "type")) rom_.type = Cp932(attrs[i].value);
                    else if (starts_with(attrs[i].name, "offset")) rom_.offset = static_cast<int32_t>(titlelist_number(attrs[i].value));
                    else if (starts_with(attrs[i].name, "crc32")) rom_.crc32 = titlelist_number(attrs[i].value);
                }
            }
            Push(kRom);
            return;
        case kTitleList:
            title_.code = 0;
            if (name == "title") {
                if (HasNode()) {
                    for (int i = 0; i < count; ++i) {
                        // Values above 0x7FFFFFFF turn negative here: "0xFFFFFFFF" and "-1" both
                        // give the code -1.
                        if (starts_with(attrs[i].name, "code")) title_.code = static_cast<int32_t>(titlelist_number(attrs[i].value));
                    }
                }
                Push(kTitle);
            } else if (name == "range") {
                // Brings back the defaults, including start = 1, so nothing carries over from the
                // previous range.
                range_ = {};
                if (HasNode()) {
                    for (int i = 0; i < count; ++i) {
                        const std::string_view a = attrs[i].name;
                        if (starts_with(a, "min")) range_.min = titlelist_number(attrs[i].value);
                        else if (starts_with(a, "max")) range_.max = titlelist_number(attrs[i].value);
                        else if (starts_with(a, "extcode")) range_.extcode = titlelist_number(attrs[i].value);
                        else if (starts_with(a, "start")) range_.start = titlelist_number(attrs[i].value);
                    }
                }
                Push(kRange);
            } else {
                Push(kSkipped);
            }
            return;
        case kBind:
            if (name == "exts") {
                Push(kBindExts);
            } else if (name == "driver") {
                if (bind_) {
                    for (int i = 0; i < count; ++i) {
                        if (starts_with(attrs[i].name, "type")) bind_->SetDriverType(Cp932(attrs[i].value));
                    }
                }
                Push(kBindDriver);
            } else {
                Push(name == "options" ? kBindOptions : kSkipped);
            }
            return;
        case kBindExts:
            Push(name == "ext" ? kBindExt : kSkipped);
            return;
        case kChildLists:
            Push(name == "list" ? kChildList : kSkipped);
            return;
        // Reached for children of elements that have no known children, such as "title" or "rom",
        // and for anything inside a skipped element.
        default:
            Push(kSkipped);
            return;
    }
}

void ContentHandler::StartGame(std::string_view name, const Attribute* attrs, int count) {
    if (name == "name") {
        Push(kGameName);
    } else if (name == "driver" || name == "driveralias") {
        const bool alias = name == "driveralias";
        if (game_) {
            for (int i = 0; i < count; ++i) {
                if (!starts_with(attrs[i].name, "type")) continue;
                const std::string type = Cp932(attrs[i].value);
                // A "driver" sets the alias type as well, and a "driveralias" sets the alias
                // alone. Document order therefore matters: a "driveralias" has to follow its
                // "driver" to have an effect. The element texts work the same way in EndElement.
                if (!alias) game_->SetDriverType(type);
                game_->SetAliasDriverType(type);
            }
        }
        Push(alias ? kGameDriverAlias : kGameDriver);
    } else if (name == "options") {
        Push(kGameOptions);
    } else if (name == "romlist") {
        // May drop the game. The state is pushed all the same, so the rest of the element is
        // walked without a node to fill.
        CheckArchives(attrs, count);
        Push(kRomList);
    } else if (name == "titlelist") {
        Push(kTitleList);
    } else {
        Push(kSkipped);
    }
}

void ContentHandler::ReadOption(const Attribute* attrs, int count) {
    // The cast gives both branches the common base type. The result is null inside a dropped game,
    // and the option is then ignored.
    ssIfDriverConfig* node = game_ ? static_cast<ssIfDriverConfig*>(game_.get()) : bind_.get();
    if (!node) return;
    std::string key;
    uint32_t value = 0;  // an option without "value" holds 0
    for (int i = 0; i < count; ++i) {
        if (starts_with(attrs[i].name, "name")) key = Cp932(attrs[i].value);
        else if (starts_with(attrs[i].name, "value")) value = titlelist_number(attrs[i].value);
    }
    node->SetOption(key, static_cast<int32_t>(value));
}

// Decides whether the game stays. The lookup goes through the context's own function if one is
// set, and the loop ends as soon as the game is dropped. A "romlist" without an "archive"
// attribute is not checked, and its game is kept.
void ContentHandler::CheckArchives(const Attribute* attrs, int count) {
    for (int i = 0; i < count && game_; ++i) {
        if (!starts_with(attrs[i].name, "archive")) continue;
        const std::string list(attrs[i].value);
        const bool known = context_.archive_exists ? context_.archive_exists(list) : archive_list_exists(list);
        // A game none of whose archives is there is dropped, with the rest
        // of its content.
        if (known) {
            game_->SetArchive(list);
            continue;
        }
        game_.reset();
        // Only the first archive of the list is kept for the warning ("a.zip,b.zip" gives
        // "a.zip"), and only for the first few games; the count below covers them all.
        if (context_.dropped_names.size() < ssTitleListContext::kDroppedNamesShown)
            context_.dropped_names.push_back(list.substr(0, list.find(',')));
        ++context_.dropped_games;
    }
}

// Makes one title per code from min to max, both included. With min 10, max 12 and start 1 the
// codes 10, 11, 12 get the numbers 1, 2, 3. With min 12 and max 10 the codes run 12, 11, 10 and
// the numbers are again 1, 2, 3, start being ignored. The caller makes sure that game_ is set.
void ContentHandler::ExpandRange() {
    const std::string format = text_.empty() ? std::string("code %d") : Cp932(text_);
    const uint32_t min = range_.min, max = range_.max;
    const bool down = max < min;
    uint32_t code = min;
    // A range wider than the limit is cut without a message: 0 to 5000 ends at code 1023.
    for (int n = 0; n < kMaxRangeTitles; ++n) {
        // Tested before each title, since the total is shared by the ranges of the whole load and
        // can run out in the middle of one.
        if (context_.range_titles >= kMaxRangeTitlesPerLoad) {
            // Said once per load, naming the list that reached the bound;
            // later ranges, in this list or any other, make nothing.
            if (!context_.range_titles_warned) {
                context_.errors += path_ + ": more than " + std::to_string(kMaxRangeTitlesPerLoad) +
                                   " titles from ranges, the rest are left out";
                count_error(context_);
                context_.range_titles_warned = true;
            }
            return;
        }
        ++context_.range_titles;
        uint32_t number;
        if (range_.extcode) number = code;
        else if (down) number = min - code + 1;
        else number = range_.start + code - min;
        game_->AddTitle(static_cast<int32_t>(code), titlelist_range_name(format, number));
        // The end is tested before the step, so a range that ends at 0xFFFFFFFF, or runs down to
        // 0, stops there instead of wrapping round.
        if (code == max) break;
        code = down ? code - 1 : code + 1;
    }
}

// Reads the named list at this point of the document, so its entries come before those of any
// later element. Only files still open are refused, which breaks cycles; a list named twice in a
// row is read twice. The nested handler refers to the string passed in, this handler's text_,
// which stays unchanged until the child is finished.
void ContentHandler::ReadChildList(const std::string& list) {
    if (list.empty() || list == path_) return;
    const std::string canonical = canonical_path(list);
    for (const std::string& open : context_.open_files) {
        if (open == canonical) return;  // already being read further up
    }
    parse_file(list, nullptr, entries_, context_);
}

// Acts on the element whose state is on top, with its complete text, and pops that state last.
// Entries reach the list here, so a game cut off by a parse error is not added.
void ContentHandler::EndElement() {
    switch (static_cast<State>(stack_.back())) {
        case kGame:
            if (game_) {
                game_->SetXmlFile(path_);
                // The move leaves game_ null, so nothing can be added to a finished game.
                entries_.push_back(std::move(game_));
            }
            break;
        case kGameName:
            // Appends, so the texts of several "name" elements in one game are joined.
            if (game_) game_->name += Cp932(text_);
            break;
        case kGameDriver:
            if (game_) {
                const std::string driver = Cp932(text_);
                game_->SetDriver(driver);
                game_->SetAliasDriver(driver);
            }
            break;
        case kGameDriverAlias:
            if (game_) game_->SetAliasDriver(Cp932(text_));
            break;
        case kRom:
            if (game_) {
                // The file name stays in UTF-8 as the document gives it, unlike titles and driver
                // names, which are converted.
                rom_.file = text_;
                game_->roms.push_back(rom_);
            }
            rom_.file.clear();
            rom_.offset = 0;
            rom_.crc32 = 0;
            break;
        case kTitle:
            if (game_) game_->AddTitle(title_.code, Cp932(text_));
            title_.code = 0;
            title_.name.clear();
            break;
        case kRange:
            if (game_) ExpandRange();
            break;
        case kBind:
            if (bind_) entries_.push_back(std::move(bind_));
            break;
        case kBindExt:
            if (bind_ && !text_.empty()) bind_->AddExtension(text_);
            break;
        case kBindDriver:
            if (bind_ && !text_.empty()) bind_->SetDriver(Cp932(text_));
            break;
        case kChildList:
            ReadChildList(text_);
            break;
        default:
            break;
    }
    if (takes_text(static_cast<State>(stack_.back()))) text_.clear();
    // The kDocument state at the bottom is never popped, so stack_.back() is valid at any time.
    if (stack_.size() > 1) stack_.pop_back();
}

// ---- libxml2 SAX callbacks ----------------------------------------------------

void on_start(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
              int nb_attributes, int, const xmlChar** attributes) {
    auto* handler = static_cast<ContentHandler*>(user);
    // Asks about quitting at every 256th element. The stopped parse may count as failed, which is
    // why parse_file reports nothing while quitting.
    if ((++handler->elements & 0xFF) == 0 && handler->QuitRequested()) {
        xmlStopParser(handler->parser);
        return;
    }
    // Five pointers per attribute: local name, prefix, URI, value, value end.
    Attribute attrs[32];
    // Used only above 32 attributes; the usual element needs no heap allocation.
    std::vector<Attribute> many;
    Attribute* list = attrs;
    if (nb_attributes > 32) {
        many.resize(static_cast<size_t>(nb_attributes));
        list = many.data();
    }
    for (int i = 0; i < nb_attributes; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        list[i].name = reinterpret_cast<const char*>(a[0]);
        // The value is not zero-terminated, so its length has to come from the end pointer.
        list[i].value = std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
    }
    handler->StartElement(reinterpret_cast<const char*>(localname), list, nb_attributes);
}

void on_end(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<ContentHandler*>(user)->EndElement();
}

void on_characters(void* user, const xmlChar* text, int length) {
    static_cast<ContentHandler*>(user)->Characters(reinterpret_cast<const char*>(text), length);
}

void on_error(void* user, xmlErrorPtr e) {
    auto* handler = static_cast<ContentHandler*>(user);
    // Keeps the first fatal error, since later ones are often its consequences. Warnings and
    // recoverable errors are ignored.
    if (!e || e->level != XML_ERR_FATAL || !handler->error.empty()) return;
    std::string message = e->message ? e->message : "parse error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    char position[48];
    std::snprintf(position, sizeof position, "[%d,%d]: ", e->line, e->int2);
    handler->error = position + message;
}

void silent_generic_error(void*, const char*, ...) {}

// Call it after adding a message to errors: it appends the separator that belongs behind it.
// Messages 1 and 2 are followed by two spaces and message 3 by a line break, which puts three on a
// line.
void count_error(ssTitleListContext& context) {
    ++context.error_count;
    context.errors += context.error_count % 3 == 0 ? "\r\n" : "  ";
}

// The size is checked before memory is taken for it. An empty file succeeds here and is reported
// later as not well formed.
bool read_whole_file(const std::string& path, std::string* out) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxListBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->resize(static_cast<size_t>(size));
    in.read(out->data(), static_cast<std::streamsize>(size));
    // Shortens the text to what was really read, in case the file gave fewer bytes than its size
    // promised.
    out->resize(static_cast<size_t>(in.gcount()));
    return true;
}

// Runs the SAX parser over the text with the handler as its user data (as
// xmlSAXUserParseMemory does), keeping the parser where on_start can stop
// it. True when the document was well formed.
bool parse_with(const xmlSAXHandler& sax, ContentHandler& handler, const std::string& text) {
    // libxml2 takes the size as an int. Text handed over in memory has not passed the file size
    // limit, so it is tested here.
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!ctxt) return false;
    *ctxt->sax = sax;
    // libxml2 passes this pointer to the callbacks as their user argument.
    ctxt->userData = &handler;
    handler.parser = ctxt;
    xmlParseDocument(ctxt);
    // Has to be read before the parser context is freed.
    const bool ok = ctxt->wellFormed != 0;
    handler.parser = nullptr;
    xmlFreeParserCtxt(ctxt);
    return ok;
}

// Handles one document, from the file or from the given text, and returns true even when it fails:
// failures go into the context's errors. Depth and open_files grow together at the start and
// shrink together at the end, so an early return between the two would upset the cycle check and
// keep the final warning from appearing.
bool parse_file(const std::string& path, const std::string* text, ssConfigList& entries,
                ssTitleListContext& context) {
    // A list nested too deeply is left out without a message.
    if (context.depth >= ssTitleListContext::kMaxDepth || context.QuitRequested()) return true;
    ++context.depth;
    context.open_files.push_back(canonical_path(path));
    if (context.add_message) context.add_message("loading " + path);

    std::string file;
    const std::string* data = text;
    bool ok = false;
    std::string error;
    if (!data && read_whole_file(path, &file)) data = &file;
    if (!data) {
        error = "[0,0]: the file cannot be read";
    } else {
        xmlInitParser();
        // Problems are gathered through the handler; libxml2's own
        // diagnostics (encoding errors) stay off standard error.
        xmlSetGenericErrorFunc(nullptr, silent_generic_error);
        xmlSAXHandler sax;
        // Callbacks left null are not called, so no document tree is built and memory use stays
        // with the text and the entries.
        std::memset(&sax, 0, sizeof sax);
        // Without this mark libxml2 would use neither the namespace-aware element callbacks nor
        // the structured error callback.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = on_start;
        sax.endElementNs = on_end;
        sax.characters = on_characters;
        // CDATA sections and whitespace take the same route as plain text, so a name may be
        // written in any of these forms.
        sax.cdataBlock = on_characters;
        sax.ignorableWhitespace = on_characters;
        sax.serror = on_error;
        // Entries finished before an error stay in the list, so a damaged document still yields
        // the games that precede the damage.
        ContentHandler handler(path, entries, context);
        ok = parse_with(sax, handler, *data);
        error = handler.error.empty() ? "[0,0]: not a well-formed document" : handler.error;
        // A node still being built when the parse stopped goes with the handler.
    }
    // A load stopped for the player's exit reports nothing.
    const bool quitting = context.QuitRequested();
    if (!ok && !quitting) {
        context.errors += path + ": " + error;
        count_error(context);
    }

    context.open_files.pop_back();
    // Only the outermost list, which brings the depth back to 0, shows the warning; problems in
    // child lists are collected until then.
    if (--context.depth == 0 && (context.error_count > 0 || context.dropped_games > 0) && !quitting) {
        std::string text = context.error_count > 0 ? context.errors : std::string();
        if (context.dropped_games > 0) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // The spaces that count_error left are gone by now. A line break is added unless the
            // errors already end with one, which happens after every third.
            if (!text.empty() && text.back() != '\n') text += "\n";
            text += titlelist_dropped_games_text(context);
        }
        if (context.show_warning) context.show_warning(text);
        else plat::message_box(text, "mirl:WARNING", plat::MessageKind::Warning);
    }
    return true;
}

}  // namespace

// Clears what a load accumulates. Without it a second load would start with the old range total
// and repeat old errors. The callbacks are left as they are.
void ssTitleListContext::Reset() {
    // The header alone does not count as an error; the text is shown only when error_count is
    // above 0.
    errors = kErrorHeader;
    error_count = 0;
    depth = 0;
    open_files.clear();
    range_titles = 0;
    range_titles_warned = false;
    dropped_games = 0;
    dropped_names.clear();
}

// Two dropped games give "2 games were left out: none of their archives was found (a.zip, b.zip)."
// The hint that follows depends on where the names came from: a cache, if one was used, otherwise
// the folders searched.
std::string titlelist_dropped_games_text(const ssTitleListContext& context) {
    const int n = context.dropped_games;
    if (n <= 0) return {};
    std::string text = std::to_string(n) + (n == 1 ? " game was" : " games were") +
                       " left out: none of " + (n == 1 ? "its" : "their") + " archives was found (";
    for (size_t i = 0; i < context.dropped_names.size(); ++i) text += (i ? ", " : "") + context.dropped_names[i];
    // Fewer names than games are stored once the list is full, and the dots say so.
    if (static_cast<size_t>(n) > context.dropped_names.size()) text += ", ...";
    text += ").";
    if (!context.name_cache_file.empty()) {
        text += "\nArchive names came from the file-name cache " + context.name_cache_file +
                "; Reload Titles (Ctrl+R) scans the data_dir folders again.";
    } else if (!context.search_dirs.empty()) {
        text += "\ndata_dir folders searched: ";
        for (size_t i = 0; i < context.search_dirs.size(); ++i) {
            // An empty entry stands for the current folder and is written as "." so that it can be
            // expanded and tested.
            const std::string dir = context.search_dirs[i].empty() ? std::string(".") : context.search_dirs[i];
            text += (i ? ", " : "") + plat::full_path(dir);
            if (!plat::is_directory(dir)) text += " (not found)";
        }
        if (!context.search_recursive) text += "\nTheir subfolders were not searched (search_recursive=0).";
    }
    return text;
}

bool titlelist_parse_file(const std::string& path, ssConfigList& entries, ssTitleListContext& context) {
    return parse_file(path, nullptr, entries, context);
}

// The path is not opened; it serves for messages, for the file recorded in the games and for the
// cycle check. Child lists named in the text are still read from disk.
bool titlelist_parse_memory(const std::string& text, const std::string& path, ssConfigList& entries,
                            ssTitleListContext& context) {
    return parse_file(path, &text, entries, context);
}
