// ScandorSetup [--dir FOLDER] [--database URL] [--task SOURCE DESTINATION BACKUP]
// Creates the database that ScandorRun and ScandorConfig share, in
// FOLDER/Data (default: beside this program), or with --database in the
// PostgreSQL database of that URL, named in FOLDER/Data/scandor.ini. Never
// changes an existing database.
#include "CreateDatabase.h"

#include "shared/ClientRoutines.h"
#include "shared/data/DatabaseUrl.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QString::fromStdString(GetProgramDir());
    std::optional<DemoTask> task;
    QString url;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--database" && i + 1 < args.size()) {
            url = args[++i];
        } else if (args[i] == "--task" && i + 3 < args.size()) {
            task = DemoTask{args[i + 1], args[i + 2], args[i + 3]};
            i += 3;
        } else {
            std::cerr << "usage: ScandorSetup [--dir FOLDER] [--database URL] [--task SOURCE "
                         "DESTINATION BACKUP]\n";
            return 2;
        }
    }
    try {
        const std::string where =
            url.isEmpty() ? (folder + "/Data").toStdString() : RedactedUrl(url).toStdString();
        switch (url.isEmpty() ? CreateDatabase(folder, task)
                              : CreateServerDatabase(folder, url, task)) {
        case CreateResult::Created:
            std::cout << "Created database " << where << "\n";
            return 0;
        case CreateResult::AlreadyExists:
            std::cout << "A database exists in " << where << "; nothing changed\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "ScandorSetup: " << e.what() << "\n";
    }
    return 1;
}
