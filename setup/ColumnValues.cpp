/*
 * Turns COLUMN=VALUE text into typed values for the database, and stored values back into text.
 * The `editable` table decides which columns may be set, how they are explained and what a text
 * must look like; the schema supplies their kind, size and order. ParseAssignments hands each text
 * to ParseAssignment, which finds the column and passes the value to the reader for its kind.
 * Wrong input ends in EBadInput, while a disagreement between `editable` and the schema ends in
 * logic_error. No function here keeps state between calls.
 */
#include "ColumnValues.h"

#include "SetupErrors.h"
#include "shared/LogText.h"
#include "shared/data/ValueLimits.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <climits>
#include <set>
#include <utility>

namespace {

// One column that the commands may set. It is tied to the schema by table and column name alone,
// so both must be spelled exactly as there, letter case included.
struct Editable {
    std::string_view table;
    std::string_view column;
    // The first half of the help text; ColumnHelp adds a colon and the permitted values.
    std::string_view meaning;
    // What a text must hold beyond UTF-8 that fits its column.
    enum class Text {
        // Takes an empty text as well.
        Any,
        // The runner works with the path as it stands, from the folder a
        // service manager starts it in: a relative path is a typing mistake.
        Folder,
        // The same, or empty: the setting is not used.
        FolderOrEmpty,
        // The runner splits it at blanks outside double quotes: a quote
        // left open would take every later blank into one argument.
        Arguments,
    };
    // The rule is looked at for text columns alone, so the rows for booleans and integers leave it
    // out.
    Text text = Text::Any;
};

using enum Editable::Text;

// A schema column that is not listed here stays out of the commands: TempDir is in the settings
// table, yet TempDir=/tmp is refused as unknown. The order of the rows has no effect on listings,
// which follow the schema.
constexpr Editable editable[] = {
    {schema::TaskTableName, "Aktiv", "the runner works on the task"},
    {schema::TaskTableName, "Source", "the folder watched for PDF files", Folder},
    {schema::TaskTableName, "Destination", "the folder of the searchable PDFs", Folder},
    {schema::TaskTableName, "Backup", "the folder of the copies of the originals", Folder},
    {schema::TaskTableName, "PDFTextIgnore", "a PDF that has text already is copied, not read"},
    {schema::TaskTableName, "PDFA1", "the searchable PDF is PDF/A-1b"},
    {schema::TaskTableName, "FileLiveTime", "minutes a file must be old before it is taken"},
    {schema::TaskTableName, "BlankPageDel", "blank pages are removed"},
    {schema::TaskTableName, "BlankPageTol", "how much ink a blank page may have"},
    {schema::TaskTableName, "BackupDateDir", "backups go into BACKUP/<year>/<month>"},
    {schema::ConfigTableName, "WaitForNextRun", "seconds from one pass to the next"},
    {schema::ConfigTableName, "WaitFoNextFile", "seconds between two files"},
    {schema::ConfigTableName, "OcrAppName", "file name of another OCR program"},
    {schema::ConfigTableName, "OcrAppPath", "folder of that program", FolderOrEmpty},
    {schema::ConfigTableName, "OcrAppParam",
     "its arguments, with {Source}, {Destination} and {Filename}", Arguments},
    {schema::ConfigTableName, "UseExOCR", "that program is used instead of Glyphon64"},
    {schema::ConfigTableName, "PageTimeLimit", "seconds a page may take to render (0: 120)"},
    {schema::ConfigTableName, "OcrTimeLimit",
     "seconds an OCR run may take (0: ten minutes and one more per page)"},
    {schema::ConfigTableName, "JobRetentionDays", "days a finished job is kept (0: for ever)"},
    {schema::ConfigTableName, "MaxOcrJobs",
     "OCR programs a runner runs at once (0: one per processor core)"},
    {schema::ConfigTableName, "WaitingAlarmMinutes",
     "minutes a file may wait before --status says ATTENTION (0: never)"},
    {schema::ConfigTableName, "NativePages",
     "that program gets scanned pages at their own resolution and coding, as Glyphon64 does"},
    {schema::ConfigTableName, "RenderTimeLimit",
     "seconds a document may take to render (0: 60 and 2 more per page)"},
    {schema::ConfigTableName, "RenderMemoryLimit",
     "MiB of memory a rendering may use (0: 2048 and 256 more per processor core)"},
    {schema::ConfigTableName, "LeftoverQuietSeconds",
     "seconds a half copy of another runner must lie unwritten before it is removed (600)"},
    {schema::ConfigTableName, "ReconnectSeconds",
     "seconds beyond two pauses before a silent runner's jobs are taken over (30)"},
};

// Returns the schema's own list and not a copy, because EditableColumns hands out pointers to its
// elements.
const std::vector<ColumnDef>& schemaColumns(std::string_view table) {
    if (table == schema::TaskTableName)
        return schema::TaskColumns();
    if (table == schema::ConfigTableName)
        return schema::ConfigColumns();
    throw std::logic_error("no table " + std::string(table));
}

// Compares with exact letter case, so callers pass the schema's spelling, not the user's. A null
// result means that the column is not editable.
const Editable* editableEntry(std::string_view table, std::string_view column) {
    for (const auto& entry : editable)
        if (entry.table == table && entry.column == column)
            return &entry;
    return nullptr;
}

// Changes ASCII letters alone and does not depend on the locale; the bytes of other UTF-8
// characters pass through as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string columnList(std::string_view table) {
    std::string names;
    for (const ColumnDef* column : EditableColumns(table))
        names += (names.empty() ? "" : ", ") + std::string(column->name);
    return names;
}

// The return value says whether the word was understood, and `value` what it means: "OFF" returns
// true and sets `value` to false. An unknown word, an empty one or one with blanks around it
// returns false and leaves `value` alone.
bool readBoolean(const std::string& text, bool& value) {
    const std::string word = lower(text);
    for (const auto& [spelling, meaning] :
         {std::pair{"yes", true}, std::pair{"true", true}, std::pair{"on", true},
          std::pair{"1", true}, std::pair{"no", false}, std::pair{"false", false},
          std::pair{"off", false}, std::pair{"0", false}})
        if (word == spelling) {
            value = meaning;
            return true;
        }
    return false;
}

// Tells text that is no number from a number that is out of range, so that the message fits the
// mistake. Without limits of its own a column takes the range of int, which the cast at the end
// then holds.
int readInteger(std::string_view table, const ColumnDef& column, const std::string& text) {
    long long number = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused. For "12x"
    // it stops at the x, short of `end`, and that is refused too.
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error == std::errc::invalid_argument || stop != end)
        throw EBadInput(std::string(column.name) + " takes a whole number, not \"" + text + "\"");
    const auto limits = LimitsOf(table, column.name);
    const long long min = limits ? limits->min : INT_MIN;
    const long long max = limits ? limits->max : INT_MAX;
    // A number of 30 digits is read to its end but leaves `number` at 0, which may well lie within
    // the limits. The error code therefore has to be tested along with the value.
    if (error == std::errc::result_out_of_range || number < min || number > max)
        throw EBadInput(std::string(column.name) + " must lie between " + std::to_string(min) +
                        " and " + std::to_string(max) + ", not " + text);
    return static_cast<int>(number);
}

// Checks the encoding first, then the form, then the length. The length is counted in code points,
// not in bytes or UTF-16 units, so "ä" uses up one character of the column's size.
QString readText(const Editable& entry, const ColumnDef& column, const std::string& text) {
    // The column holds text; bytes that are not UTF-8 would come back as
    // other bytes, and the runner would look for a folder that is not there.
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Decoding puts a replacement character in place of an invalid byte, so the way back gives
    // other bytes: a lone E4 returns as EF BF BD.
    if (value.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        throw EBadInput(std::string(column.name) + " is not UTF-8 text: " + text);
    // An empty text is not absolute, which is why Folder refuses it and FolderOrEmpty has to let
    // it through explicitly.
    const bool absolute = !text.empty() && text.front() == '/';
    if ((entry.text == Folder && !absolute) ||
        (entry.text == FolderOrEmpty && !text.empty() && !absolute))
        throw EBadInput(std::string(column.name) + " must be an absolute path (beginning with /)" +
                        (entry.text == FolderOrEmpty ? " or empty" : "") + ", not \"" + text +
                        "\"");
    // An odd number of quotes means that one is left open: "{Source}" "out has three and is
    // refused.
    if (entry.text == Arguments && std::count(text.begin(), text.end(), '"') % 2 != 0)
        throw EBadInput(std::string(column.name) +
                        " has a double quote without its closing one: " + text);
    // Cutting would store another path than the one given.
    if (value.toUcs4().size() > column.size)
        throw EBadInput(std::string(column.name) + " holds at most " + std::to_string(column.size) +
                        " characters, not " + std::to_string(value.toUcs4().size()));
    return value;
}

} // namespace

// The pointers lead into the schema's list, so the same column has the same address in each call;
// ParseAssignments relies on this to find duplicates.
std::vector<const ColumnDef*> EditableColumns(std::string_view table) {
    const auto& columns = schemaColumns(table);
    std::vector<const ColumnDef*> result;
    for (const auto& column : columns)
        if (editableEntry(table, column.name))
            result.push_back(&column);
    // A column renamed in the schema must not drop out of the commands
    // unnoticed.
    size_t expected = 0;
    // Each comparison adds 1 or 0. For the tasks this makes 10; were Backup renamed in the schema
    // alone, the result would hold 9 columns and the check below would throw.
    for (const auto& entry : editable)
        expected += entry.table == table;
    if (result.size() != expected)
        throw std::logic_error("an editable column of " + std::string(table) +
                               " is missing from the schema");
    return result;
}

std::string ColumnHelp(std::string_view table, const ColumnDef& column) {
    const Editable* entry = editableEntry(table, column.name);
    std::string values;
    switch (column.kind) {
    case FieldKind::Boolean:
        values = "yes or no";
        break;
    case FieldKind::Integer:
        // These are the limits that readInteger enforces, so the help and the check cannot drift
        // apart.
        if (const auto limits = LimitsOf(table, column.name))
            values = std::to_string(limits->min) + " to " + std::to_string(limits->max);
        else
            values = "a whole number";
        break;
    default:
        values = (!entry || entry->text == Any || entry->text == Arguments ? "text, "
                  : entry->text == Folder                                  ? "an absolute path, "
                                          : "an absolute path or nothing, ") +
                 std::string("up to ") + std::to_string(column.size) + " characters";
    }
    // BlankPageDel becomes "blank pages are removed: yes or no". A column without an entry gets
    // the second half alone.
    return (entry ? std::string(entry->meaning) + ": " : std::string()) + values;
}

ColumnValue ParseAssignment(std::string_view table, const std::string& text) {
    // The first equals sign separates, so a value may contain more of them: OcrAppParam=--lang=de
    // gives the value --lang=de. Nothing after the sign is an empty value, and whether that is
    // allowed is left to the column's reader.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw EBadInput("expected COLUMN=VALUE, not \"" + text + "\"");
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    for (const ColumnDef* column : EditableColumns(table)) {
        // The typed name serves for this comparison and for messages; the result carries the
        // schema's column. Thus blankpagedel=on yields BlankPageDel and true.
        if (lower(column->name) != lower(name))
            continue;
        // Cannot be null, since EditableColumns returns just the columns that have an entry.
        const Editable& entry = *editableEntry(table, column->name);
        switch (column->kind) {
        case FieldKind::Boolean: {
            bool flag = false;
            if (!readBoolean(value, flag))
                throw EBadInput(std::string(column->name) + " takes yes or no, not \"" + value +
                                "\"");
            return {column, flag};
        }
        case FieldKind::Integer:
            return {column, readInteger(table, *column, value)};
        default:
            return {column, readText(entry, *column, value)};
        }
    }
    throw EBadInput("unknown " +
                    std::string(table == schema::TaskTableName ? "column" : "setting") + " \"" +
                    name + "\"; known: " + columnList(table));
}

std::vector<ColumnValue> ParseAssignments(std::string_view table,
                                          const std::vector<std::string>& texts) {
    std::vector<ColumnValue> values;
    // Holds columns and not names, so Source=/a and source=/b count as the same column. Otherwise
    // one statement would set it twice.
    std::set<const ColumnDef*> seen;
    for (const auto& text : texts) {
        values.push_back(ParseAssignment(table, text));
        // insert reports false in `second` when the column was in the set already. The exception
        // drops the values read so far, so a caller gets the whole list or none of it.
        if (!seen.insert(values.back().column).second)
            throw EBadInput(std::string(values.back().column->name) + " given twice");
    }
    return values;
}

bool StoredBoolean(const QVariant& stored) {
    if (stored.isNull())
        return false;
    // Text needs its own branch, because toLongLong would turn "true" into 0. Blanks and letter
    // case are ignored; a text other than 1 or true, even "yes", reads as not set.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed().toLower();
        return text == "1" || text == "true";
    }
    // A true boolean converts to 1, and a number other than 0 counts as set.
    return stored.toLongLong() != 0;
}

std::string ShownValue(const ColumnDef& column, const QVariant& stored) {
    switch (column.kind) {
    case FieldKind::Boolean:
        return StoredBoolean(stored) ? "yes" : "no";
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return std::to_string(stored.isNull() ? 0 : stored.toLongLong());
    default: {
        // `bytes` must outlive the view passed on in the next line, which points into it.
        const QByteArray bytes = stored.isNull() ? QByteArray() : stored.toString().toUtf8();
        return EscapeControlCharacters(std::string_view(bytes.constData(), bytes.size()));
    }
    }
}
