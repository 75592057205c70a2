// ScandorSetup [--dir FOLDER] [--task SOURCE DESTINATION BACKUP]
// Creates the database that ScandorRun and ScandorConfig share, in
// FOLDER/Data (default: beside this program). Never changes an existing one.
#include "CreateDatabase.h"

#include "shared/ClientRoutines.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QString::fromStdString(GetProgramDir());
    std::optional<DemoTask> task;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--task" && i + 3 < args.size()) {
            task = DemoTask{args[i + 1], args[i + 2], args[i + 3]};
            i += 3;
        } else {
            std::cerr << "usage: ScandorSetup [--dir FOLDER] [--task SOURCE DESTINATION BACKUP]\n";
            return 2;
        }
    }
    try {
        switch (CreateDatabase(folder, task)) {
        case CreateResult::Created:
            std::cout << "Created database " << (folder + "/Data").toStdString() << "\n";
            return 0;
        case CreateResult::AlreadyExists:
            std::cout << "A database exists in " << (folder + "/Data").toStdString()
                      << "; nothing changed\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "ScandorSetup: " << e.what() << "\n";
    }
    return 1;
}
