// Runs @sabaki/deadstones (Sabaki's own dead-stone guess) on positions read from stdin, one a line:
//   NAME FINISHED BOARD    (FINISHED 1 or 0; BOARD 361 characters row by row from the top: . X O)
// and prints for each:  NAME CPU_MS CLOCK_MS DEAD...  (the dead stones as SGF letters).
const deadstones = require('@sabaki/deadstones')
const readline = require('readline')

const letters = 'abcdefghijklmnopqrs'

async function main() {
  const lines = []
  for await (const line of readline.createInterface({input: process.stdin})) if (line.trim()) lines.push(line)
  // The first call loads the WebAssembly module; it is not what a count costs.
  await deadstones.guess([[0, 1], [1, 0]], {finished: true})
  for (const line of lines) {
    const [name, finished, board] = line.trim().split(/\s+/)
    const size = Math.round(Math.sqrt(board.length))
    const data = [...Array(size)].map((_, y) =>
      [...board.slice(y * size, (y + 1) * size)].map(c => (c === 'X' ? 1 : c === 'O' ? -1 : 0)))
    const cpu = process.cpuUsage()
    const start = process.hrtime.bigint()
    const dead = await deadstones.guess(data, {finished: finished === '1'})
    const clockMs = Number(process.hrtime.bigint() - start) / 1e6
    const used = process.cpuUsage(cpu)
    const cpuMs = (used.user + used.system) / 1e3
    const points = dead.map(([x, y]) => letters[x] + letters[y]).sort()
    process.stdout.write(`${name} ${cpuMs.toFixed(3)} ${clockMs.toFixed(3)} ${points.join(' ')}\n`)
  }
}

main()
