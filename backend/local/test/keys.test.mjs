// The key scan that spares the service parsing large bodies.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { objectKeys } from '../http.mjs';

test('top-level keys of an object text, and null for anything else', () => {
  const cases = [
    ['{"doc":{"a":[1,2,{"}":"]"}]},"name":"x\\"y"}', ['doc', 'name']],
    [' { "a" : 1 } ', ['a']],
    ['{}', []],
    ['{"a\\u0062":"}"}', ['ab']],
    ['{"a":"\\\\"}', ['a']],
    ['[1]', null],
    ['{"a":1} x', null],
    ['{"a":1,}', null],
    ['{"a" 1}', null],
    ['{"a":1', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(objectKeys(text), want, text);
});
