// The steps taken with a browser, the last few kept in memory with how
// each ended, or that it has not: for a case that has to be ended to say
// where it stopped. And a time limit for a promise.

import os from 'node:os';

// Enough of the last steps to see the one that did not end and what led to
// it, a case's polling loop folded into one.
const TRAIL_LENGTH = 16;
const trail = [];
let trailStart = Date.now();

/// Forgets the steps so far: the times of those after are from now.
export function startTrail() {
  trail.length = 0;
  trailStart = Date.now();
}

/// Notes `what` as a step begun; returns the function that notes its end,
/// given the error that ended it if one did. A step that repeats the last
/// one, ended, is counted with it.
export function noteStep(what) {
  const last = trail[trail.length - 1];
  let entry;
  if (last && last.what === what && last.took !== null) {
    entry = last;
    entry.times++;
    entry.at = Date.now();
    entry.took = null;
  } else {
    entry = { what, at: Date.now(), took: null, failed: null, times: 1 };
    trail.push(entry);
    if (trail.length > TRAIL_LENGTH) trail.shift();
  }
  return (error = null) => {
    entry.took = Date.now() - entry.at;
    entry.failed = error && String(error.message || error).split('\n')[0];
  };
}

/// The steps kept, the oldest first, each with when it began (in seconds
/// since startTrail()) and how it ended, or that it has not.
export function lastSteps() {
  const now = Date.now();
  return trail.map((entry) => {
    const when = `${((entry.at - trailStart) / 1000).toFixed(1)} s`;
    const times = entry.times > 1 ? ` (${entry.times} times, the last:)` : '';
    const end =
      entry.took === null
        ? `NO ANSWER after ${((now - entry.at) / 1000).toFixed(1)} s`
        : `${entry.failed ? `failed (${entry.failed})` : 'ended'} after ${entry.took} ms`;
    return `${when}: ${entry.what}${times}: ${end}`;
  });
}

/// What `run()` gives, noted as the step `what`.
export async function step(what, run) {
  const done = noteStep(what);
  try {
    const result = await run();
    done();
    return result;
  } catch (error) {
    done(error);
    throw error;
  }
}

/// What `promise` gives, or an error naming `what` once `ms` have passed.
export function within(ms, what, promise) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer after ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/// A time limit of `ms` as it stands on this machine now: as given where
/// each runnable process has a core, longer in step with the load (the
/// last minute's load average per core) where they wait for one, so that
/// it holds a stage that has stopped, not one a busy machine is slow to run.
export function forTheLoad(ms) {
  return Math.round(ms * Math.max(1, os.loadavg()[0] / os.availableParallelism()));
}
