#include "canvas/job_runner.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <algorithm>

JobRunner::JobRunner(QObject* parent) : QObject(parent) {
    // One thread fewer than the machine has, so that the GUI thread keeps a core of its
    // own, but never fewer than two.
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
}

JobRunner::~JobRunner() {
    shared_->shutting_down.store(true);
    pool_.clear();
    pool_.waitForDone();
    // The outcomes the finished jobs queued are removed with this object.
}

void JobRunner::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void JobRunner::submit(std::function<void()> task) {
    QRunnable* runnable = QRunnable::create(std::move(task));
    pool_.start(runnable);
}
