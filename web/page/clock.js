// The clock: ?clock=YYYY-MM-DDThh:mm:ss stands the date and time of day still there (the random
// seed follows it); the programs' waits keep the real monotonic clock.
import { params, tell } from "./common.js";

if (params.has("clock")) {
  const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)$/.exec(params.get("clock"));
  const frozen = m && new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]);
  if (frozen && frozen.getMonth() === +m[2] - 1 && frozen.getDate() === +m[3] && +m[4] < 24) {
    const at = frozen.getTime();
    Date.now = () => at;
  } else {
    tell("The clock asked for (" + params.get("clock") + ") is not a date and time of the form 2026-01-31T10:20:30: the real clock is used.");
  }
}
