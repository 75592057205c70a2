#pragma once
// `ScandorRun --status --prometheus`: the figures of the status in the
// Prometheus text exposition format, for node_exporter's textfile collector
// (all gauges, each with HELP and TYPE; per task the label task="<ID>").
// Label values (a task's source, a runner's host) pass through
// VisibleText (shared/VisibleText.h) and are then escaped as the format asks
// (\\, \", \n).
// Alerts: scandor_status_ok == 0 is what `--status` calls ATTENTION;
// scandor_status_up == 0 means the database could not be read. Nothing here
// throws.
#include "site/Status.h"

#include <ctime>
#include <string>

std::string StatusPrometheus(const TServiceStatus& status, std::time_t now);
// The document when the database cannot be read: scandor_status_up 0.
std::string StatusPrometheusFailure(std::time_t now);
