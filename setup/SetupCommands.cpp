/*
 * Reads the words of a ScandorSetup call and carries out the commands that work on an existing
 * database. ParseSetupCall sorts the words into a SetupCall and passes a command to checkCommand,
 * which parses the values only to see whether they throw. RunSetupCommand checks again, opens
 * TAdminDatabase and parses the same words once more for the values it stores. The helpers index
 * into the word list without testing its length, so checkCommand has to run before them. Wrong
 * input leaves as EBadInput, and warnings follow the change they belong to.
 */
#include "SetupCommands.h"

#include "AdminDatabase.h"
#include "ColumnValues.h"
#include "SetupErrors.h"

#include <charconv>
#include <ostream>

namespace {

using Args = std::vector<std::string>;

// A lone "-" and the empty word count as ordinary words. An absolute path begins with '/', so no
// folder that can be stored is taken for an option.
bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Takes the whole text or nothing: "12" gives 12, "12x" leaves stop short of end, "99999999999"
// sets error because it does not fit an int, and "0" and "-3" fail the range test.
int taskId(const std::string& text) {
    int id = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, id);
    if (text.empty() || error != std::errc() || stop != end || id < 1)
        throw EBadInput("\"" + text + "\" is not a task ID (see: task list)");
    return id;
}

// `count` includes the group and the verb, so "task enable 7" has 3 words.
void expectCount(const Args& command, size_t count, const char* usage) {
    if (command.size() != count)
        throw EBadInput(std::string("usage: ") + usage);
}

// The COLUMN=VALUE words from `first` on; an option among them is refused.
Args assignments(const Args& command, size_t first) {
    // `first` must not lie beyond the end of the command; both verbs that come here have had their
    // word count tested before.
    Args words(command.begin() + static_cast<std::ptrdiff_t>(first), command.end());
    for (const auto& word : words)
        if (isOption(word))
            throw EBadInput("unknown option " + word);
    return words;
}

// The values of `task add`: the three folders, --inactive, then the rest.
std::vector<ColumnValue> newTaskValues(const Args& command) {
    // Needs at least five words, which checkCommand ensures. "task add /in /out /bak --inactive"
    // becomes Source=/in, Destination=/out, Backup=/bak and Aktiv=no, so the switch passes through
    // the same parser as a typed assignment.
    Args words = {"Source=" + command[2], "Destination=" + command[3], "Backup=" + command[4]};
    for (size_t i = 5; i < command.size(); ++i)
        words.push_back(command[i] == "--inactive" ? "Aktiv=no" : command[i]);
    return ParseAssignments(schema::TaskTableName, words);
}

// Checks a command and all its values, so that a wrong one is refused
// before the database is touched. Throws EBadInput.
void checkCommand(const Args& command) {
    const std::string& group = command[0];
    // command[0] is read before this test, so the command must not be empty; a lone "task" or
    // "settings" ends here.
    if (command.size() < 2)
        throw EBadInput(group == "task"
                            ? "task needs a command: list, add, set, enable, disable or remove"
                            : "settings needs a command: show or set");
    const std::string& verb = command[1];
    if (group == "task") {
        if (verb == "list")
            return expectCount(command, 2, "task list");
        if (verb == "enable" || verb == "disable" || verb == "remove") {
            // The joined usage text is a temporary that lives until expectCount returns, so the
            // pointer stays valid for the call.
            expectCount(command, 3, ("task " + verb + " ID").c_str());
            taskId(command[2]);
            return;
        }
        if (verb == "set") {
            if (command.size() < 4)
                throw EBadInput("usage: task set ID COLUMN=VALUE...");
            taskId(command[2]);
            // The parsed values are dropped; the call is made for its exception alone, and
            // RunSetupCommand parses the words again.
            ParseAssignments(schema::TaskTableName, assignments(command, 3));
            return;
        }
        if (verb == "add") {
            // The length test stands first, so that command[2] to command[4] are read only when
            // they exist.
            if (command.size() < 5 || isOption(command[2]) || isOption(command[3]) ||
                isOption(command[4]))
                throw EBadInput("usage: task add SOURCE DESTINATION BACKUP [--inactive] "
                                "[COLUMN=VALUE...]");
            // newTaskValues would hand an unknown option on as if it were an assignment, so it is
            // refused here by name.
            for (size_t i = 5; i < command.size(); ++i)
                if (isOption(command[i]) && command[i] != "--inactive")
                    throw EBadInput("unknown option " + command[i]);
            newTaskValues(command);
            return;
        }
        throw EBadInput("unknown command \"task " + verb +
                        "\"; known: task list, add, set, enable, disable, remove");
    }
    // Any group but "task" arrives here as settings; ParseSetupCall lets no other first word
    // through.
    if (verb == "show")
        return expectCount(command, 2, "settings show");
    if (verb == "set") {
        if (command.size() < 3)
            throw EBadInput("usage: settings set NAME=VALUE...");
        ParseAssignments(schema::ConfigTableName, assignments(command, 2));
        return;
    }
    throw EBadInput("unknown command \"settings " + verb + "\"; known: settings show, set");
}

// The task of a new database, held to the rules of `task add`: three
// absolute UTF-8 paths that fit their columns.
DemoTask newDatabaseTask(const std::string& source, const std::string& destination,
                         const std::string& backup) {
    // Tested before the paths are parsed, so that "--task /in --dir /srv /bak" names the swallowed
    // option --dir and does not complain about a path.
    for (const auto& folder : {source, destination, backup})
        if (isOption(folder))
            throw EBadInput("--task needs SOURCE DESTINATION BACKUP, not the option " + folder);
    const auto values =
        ParseAssignments(schema::TaskTableName,
                         {"Source=" + source, "Destination=" + destination, "Backup=" + backup});
    // The values are picked by position and rely on ParseAssignments keeping the order of the
    // words given above.
    return DemoTask{values[0].value.toString(), values[1].value.toString(),
                    values[2].value.toString()};
}

// Looks only at the values of this call: a task that had the column switched on earlier brings no
// warning when another column is set.
void warnOfBlankPages(const std::vector<ColumnValue>& values, std::ostream& err) {
    for (const auto& value : values)
        if (std::string_view(value.column->name) == "BlankPageDel" && value.value.toBool())
            err << "Warning: blank-page removal may now and then remove a printed page too\n";
}

void warnOfFolders(const TAdminDatabase& db, int id, std::ostream& err) {
    for (const auto& warning : db.TaskFolderWarnings(id))
        err << "Warning: " << warning << "\n";
}

} // namespace

SetupCall ParseSetupCall(const Args& args) {
    SetupCall call;
    // --dir may stand anywhere: it only says where the database is.
    for (size_t i = 0; i < args.size(); ++i) {
        // From the first command word on, everything but --dir is collected unjudged, --inactive
        // and unknown options included; checkCommand rules on them after the loop. "task list
        // --dir /srv" thus leaves the command "task list" and the folder /srv.
        if (!call.command.empty()) {
            if (args[i] == "--dir") {
                if (i + 1 >= args.size())
                    throw EBadInput("--dir needs a FOLDER");
                // The increment steps over the folder, so it is never read as a word of the
                // command. When --dir is given twice, the last one counts.
                call.folder = QString::fromStdString(args[++i]);
            } else if (args[i] == "--database" || args[i] == "--task") {
                throw EBadInput(args[i] + " goes with a new database, not with a command");
            } else {
                call.command.push_back(args[i]);
            }
            continue;
        }
        // An option without its value fails the length test in its own branch and falls through to
        // the "needs" message further down.
        if (args[i] == "--dir" && i + 1 < args.size()) {
            call.folder = QString::fromStdString(args[++i]);
        } else if (args[i] == "--database" && i + 1 < args.size()) {
            call.url = QString::fromStdString(args[++i]);
        } else if (args[i] == "--task" && i + 3 < args.size()) {
            // With "--task a b c" alone, i is 0 and 0 + 3 < 4 holds; adding 3 here and 1 in the
            // loop header moves past all four words.
            call.task = newDatabaseTask(args[i + 1], args[i + 2], args[i + 3]);
            i += 3;
        } else if (args[i] == "task" || args[i] == "settings") {
            // Catches the creating options that stand before the command word; those after it are
            // refused in the branch above.
            if (!call.url.isEmpty() || call.task)
                throw EBadInput("--database and --task make a new database; \"" + args[i] +
                                "\" works on an existing one: give them apart");
            call.command.push_back(args[i]);
        } else if (args[i] == "--dir" || args[i] == "--database" || args[i] == "--task") {
            throw EBadInput(args[i] + " needs " +
                            (args[i] == "--task"  ? "SOURCE DESTINATION BACKUP"
                             : args[i] == "--dir" ? "a FOLDER"
                                                  : "a URL"));
        } else {
            throw EBadInput((isOption(args[i]) ? "unknown option " : "unknown command ") + args[i]);
        }
    }
    if (!call.command.empty())
        checkCommand(call.command);
    return call;
}

std::string SetupUsage() {
    std::string text =
        "Usage: ScandorSetup [--dir FOLDER] [--database URL] [--task SOURCE DESTINATION BACKUP]\n"
        "       ScandorSetup [--dir FOLDER] task list\n"
        "       ScandorSetup [--dir FOLDER] task add SOURCE DESTINATION BACKUP [--inactive] "
        "[COLUMN=VALUE...]\n"
        "       ScandorSetup [--dir FOLDER] task set ID COLUMN=VALUE...\n"
        "       ScandorSetup [--dir FOLDER] task enable ID\n"
        "       ScandorSetup [--dir FOLDER] task disable ID\n"
        "       ScandorSetup [--dir FOLDER] task remove ID\n"
        "       ScandorSetup [--dir FOLDER] settings show\n"
        "       ScandorSetup [--dir FOLDER] settings set NAME=VALUE...\n"
        "\n"
        "Without a command, creates the database that ScandorRun and ScandorConfig share, in\n"
        "FOLDER/Data, or with --database the tables on a PostgreSQL server named in\n"
        "FOLDER/Data/scandor.ini. An existing database is never changed that way.\n"
        "With a command, lists or changes the tasks and settings of the existing database\n"
        "(the SQLite file, or the server of FOLDER/Data/scandor.ini), also while runners\n"
        "work: they take a change at their next pass.\n"
        "\n"
        "Options:\n"
        "  --dir FOLDER      the folder that holds Data/ (default: the program's folder)\n"
        "  --database URL    create the tables on that PostgreSQL server (libpq URI); its\n"
        "                    password (from the URL, PGPASSWORD or asked for) goes into\n"
        "                    FOLDER/Data/scandor.pgpass (0600), never into scandor.ini\n"
        "  --task SOURCE DESTINATION BACKUP\n"
        "                    give a new database one active task\n"
        "  --inactive        (task add) store the task switched off\n"
        "  --help            print this help and exit\n"
        "  --version         print the version and exit\n";
    // The column names and their help come from the schema, so a column that becomes editable
    // appears here without a change to this text.
    for (const auto& [table, title] :
         {std::pair{schema::TaskTableName, "Task columns (COLUMN=VALUE)"},
          std::pair{schema::ConfigTableName, "Settings (NAME=VALUE)"}}) {
        text += std::string("\n") + title + ":\n";
        for (const ColumnDef* column : EditableColumns(table)) {
            std::string name = "  " + std::string(column->name);
            // Pads the name to 20 characters and keeps at least two blanks before the help: "
            // Aktiv" (7) grows to 20, while a name that takes 25 with its indent grows to 27.
            name.resize(std::max<size_t>(name.size() + 2, 20), ' ');
            text += name + ColumnHelp(table, *column) + "\n";
        }
    }
    text += "\n"
            "Paths are stored exactly as given (UTF-8) and printed with control characters\n"
            "escaped. Exit status: 0 done, 1 the database failed, 2 a wrong call or value\n"
            "(nothing changed).\n";
    return text;
}

// Call it only after the database was really created: in one that existed before, ID 1 may be
// another task or none.
void WarnOfNewDatabaseTask(const SetupCall& call, std::ostream& err) {
    if (!call.task)
        return;
    // A new database holds this one task, the first ID of its table.
    warnOfFolders(TAdminDatabase(call.folder.toStdString()), 1, err);
}

int RunSetupCommand(const SetupCall& call, std::ostream& out, std::ostream& err) {
    const Args& command = call.command;
    // Every value is checked before the database is touched.
    checkCommand(command);
    TAdminDatabase db(call.folder.toStdString());
    const std::string verb = command[1];
    if (command[0] == "settings") {
        if (verb == "show") {
            out << db.SettingsList();
        } else {
            // Parsed anew because checkCommand keeps nothing. The report below is reached only
            // when ChangeSettings has not thrown.
            db.ChangeSettings(ParseAssignments(schema::ConfigTableName, assignments(command, 2)));
            out << "Settings changed\n";
        }
        return 0;
    }
    if (verb == "list") {
        out << db.TaskList();
    } else if (verb == "add") {
        const auto values = newTaskValues(command);
        const int id = db.AddTask(values);
        out << "Task " << id << " added\n";
        // Warnings come after the task is stored and reported; they neither undo it nor alter the
        // exit status.
        warnOfBlankPages(values, err);
        warnOfFolders(db, id, err);
    } else if (verb == "set") {
        const int id = taskId(command[2]);
        const auto values = ParseAssignments(schema::TaskTableName, assignments(command, 3));
        db.ChangeTask(id, values);
        out << "Task " << id << " changed\n";
        warnOfBlankPages(values, err);
        warnOfFolders(db, id, err);
    } else if (verb == "enable" || verb == "disable") {
        const int id = taskId(command[2]);
        // Both verbs are a plain change of the Aktiv column and take the same way as "task set ID
        // Aktiv=yes" or "Aktiv=no".
        db.ChangeTask(id, ParseAssignments(schema::TaskTableName,
                                           {verb == "enable" ? "Aktiv=yes" : "Aktiv=no"}));
        out << "Task " << id << (verb == "enable" ? " enabled\n" : " disabled\n");
        if (verb == "enable")
            warnOfFolders(db, id, err);
    } else {
        // checkCommand has refused every other verb, so only "remove" is left. A verb newly
        // allowed there needs its own branch above this one, or it would delete the task.
        const int id = taskId(command[2]);
        db.RemoveTask(id);
        out << "Task " << id << " removed\n";
    }
    return 0;
}
