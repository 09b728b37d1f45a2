// A throwaway certificate authority and a leaf certificate for 127.0.0.1 and localhost, made with
// openssl into the backend's temporary folder; clients trust the CA file for one run.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** Makes the certificates in `dir`, or reuses those a previous run left there (a kept folder). */
export async function makeCertificates(dir) {
  const f = (name) => path.join(dir, name);
  const kept = await Promise.all(['ca.pem', 'leaf.key', 'leaf.pem'].map((n) => fs.access(f(n)).then(() => true, () => false)));
  if (kept.every(Boolean)) {
    return { caFile: f('ca.pem'), certFile: f('leaf.pem'), key: await fs.readFile(f('leaf.key')),
      cert: await fs.readFile(f('leaf.pem')) };
  }
  await fs.mkdir(dir, { recursive: true, mode: 0o700 });
  const ossl = (args) => run('openssl', args, { timeout: 30_000 });
  await ossl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', f('ca.key'), '-out', f('ca.pem'),
    '-days', '2', '-subj', '/CN=Orvane local backend test CA', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  await ossl(['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', f('leaf.key'), '-out', f('leaf.csr'),
    '-subj', '/CN=localhost']);
  await fs.writeFile(f('leaf.ext'), 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' +
    'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n');
  await ossl(['x509', '-req', '-in', f('leaf.csr'), '-CA', f('ca.pem'), '-CAkey', f('ca.key'), '-CAcreateserial',
    '-out', f('leaf.pem'), '-days', '2', '-extfile', f('leaf.ext')]);
  await fs.rm(f('ca.key'));
  return {
    caFile: f('ca.pem'),
    key: await fs.readFile(f('leaf.key')),
    cert: await fs.readFile(f('leaf.pem')),
    certFile: f('leaf.pem'),
  };
}
