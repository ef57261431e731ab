// Run by sets-saved.test.mjs in a child process with its own TZ: prints the
// repeat counts of the saved sets given in argv at the instant given in argv.
import { setsContext } from './sets-context.mjs';

const [instant, savedJson] = process.argv.slice(2);
const engine = setsContext({ saved: JSON.parse(savedJson) });
const fixed = Date.parse(instant);
engine.ctx.Date = class extends Date {
  constructor(...args) { super(...(args.length ? args : [fixed])); }
  static now() { return fixed; }
};
console.log(JSON.stringify(Object.fromEntries(engine.run('repeatCounts()'))));
