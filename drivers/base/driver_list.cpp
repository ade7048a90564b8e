// The driver list: the record table as an XML document that the stylesheet
// "drivers.xsl" turns into a readable list. Every value is element text; the
// document has no attributes and no whitespace of its own.
#include <libxml/xmlwriter.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "drivers/base/driver_registry.h"
#include "platform/text_codec.h"

namespace {

class ListWriter {
public:
    explicit ListWriter(const std::string& path) : writer_(xmlNewTextWriterFilename(path.c_str(), 0)) {
        ok_ = writer_ != nullptr;
    }
    ~ListWriter() {
        if (writer_) xmlFreeTextWriter(writer_);
    }
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    bool ok() const { return ok_; }

    void Start(const char* name) { Check(xmlTextWriterStartElement(writer_, Name(name))); }
    void End() { Check(xmlTextWriterEndElement(writer_)); }
    // The records' texts are in the system's code page (932); the document
    // is UTF-8.
    void Element(const char* name, const char* text) {
        std::string utf8;
        plat::convert_text("UTF-8", "CP932", text, &utf8, plat::InvalidText::kSkip);
        Check(xmlTextWriterWriteElement(writer_, Name(name), Name(utf8.c_str())));
    }
    void Prologue() {
        Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr));
        Check(xmlTextWriterWritePI(writer_, Name("xml-stylesheet"), Name("type='text/xsl' href='drivers.xsl'")));
    }
    bool Finish() {
        Check(xmlTextWriterEndDocument(writer_));
        if (writer_) {
            xmlFreeTextWriter(writer_);  // flushes and closes the file
            writer_ = nullptr;
        }
        return ok_;
    }

private:
    static const xmlChar* Name(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
    void Check(int rc) {
        if (rc < 0) ok_ = false;
    }

    xmlTextWriterPtr writer_;
    bool ok_ = false;
};

// A description and up to seven notes, written as `descriptions` when the
// description is present; the list ends at the first absent text.
void write_descriptions(ListWriter& w, const char* description, const char* const notes[7]) {
    if (!description) return;
    w.Start("descriptions");
    w.Element("description", description);
    for (int i = 0; i < 7 && notes[i]; ++i) w.Element("description", notes[i]);
    w.End();
}

void write_subtype(ListWriter& w, const std::string& subtype, const ssDriverTypeRecord& r) {
    w.Start("subtype");
    w.Element("name", subtype.c_str());
    if (r.titles[0]) {
        w.Start("descriptions");
        for (int i = 0; i < ssDriverTypeRecord::kMaxTitles && r.titles[i]; ++i) w.Element("description", r.titles[i]);
        w.End();
    }
    w.Start("files");
    for (int i = 0; i < ssDriverTypeRecord::kMaxRegions && r.files[i].name; ++i) {
        const ssDriverRegionSlot& region = r.files[i];
        w.Start("file");
        w.Element("name", region.name);
        write_descriptions(w, region.description, region.notes);
        w.End();
    }
    w.End();
    w.Start("options");
    for (int i = 0; i < ssDriverTypeRecord::kMaxOptions && r.options[i].name; ++i) {
        const ssDriverOptionSlot& option = r.options[i];
        const uint32_t bits = static_cast<uint32_t>(option.value);
        char value[32];
        std::snprintf(value, sizeof value, "0x%x(%d)", static_cast<unsigned>(bits), static_cast<int32_t>(bits));
        w.Start("option");
        w.Element("name", option.name);
        w.Element("value", value);
        write_descriptions(w, option.description, option.notes);
        w.End();
    }
    w.End();
    w.End();
}

}  // namespace

bool ssDriverRegistry::WriteDriverList(const std::string& path) const {
    // Written beside the target and moved over it once complete, so a failed
    // export leaves no half document.
    const std::string temp = path + ".tmp";
    bool ok;
    {
        ListWriter w(temp);
        if (!w.ok()) return false;
        w.Prologue();
        w.Start("drivers");
        for (const auto& [family, subtypes] : records_) {
            w.Start("driver");
            w.Element("name", family.c_str());
            w.Start("subtypes");
            for (const auto& [subtype, record] : subtypes) write_subtype(w, subtype, *record);
            w.End();
            w.End();
        }
        w.End();
        ok = w.Finish();
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}
